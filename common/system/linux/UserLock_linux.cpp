#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/Text.h"
#include "system/LockName_p.h"
#include "system/linux/UserLock_p.h"

namespace tarvelo::posix {

namespace {

bool OwnedDirectory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// $XDG_RUNTIME_DIR when it is a directory of ours, else /tmp/tarvelo-<uid>, created 0700 and
// accepted only when it is a real directory owned by us. Returns an open descriptor or -1.
int OpenLockDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    int fd = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      if (OwnedDirectory(fd)) return fd;
      close(fd);
    }
  }
  std::string fallback = "/tmp/tarvelo-" + std::to_string(geteuid());
  mkdir(fallback.c_str(), 0700);
  int fd = open(fallback.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (OwnedDirectory(fd)) return fd;
  close(fd);
  return -1;
}

}  // namespace

TLockTry TryUserLock(const std::u16string& name, int& fd) {
  int dir = OpenLockDir();
  if (dir < 0) return TLockTry::Failed;
  int file = openat(dir, LockFileName(ToUtf8(name)).c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  close(dir);
  if (file < 0) return TLockTry::Failed;
  int r;
  do {
    r = flock(file, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    fd = file;
    return TLockTry::Taken;
  }
  int error = errno;
  close(file);
  return error == EWOULDBLOCK ? TLockTry::Busy : TLockTry::Failed;
}

}  // namespace tarvelo::posix
