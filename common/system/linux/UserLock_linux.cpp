#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/Text.h"
#include "system/ErrorText.h"
#include "system/LockName_p.h"
#include "system/UserLock.h"

namespace tarvelo {

namespace {

// A real folder of ours that no other user may enter.
bool PrivateDirectory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string Because(const std::string& place, int error) {
  return place + ": " + ToUtf8(ErrorText(std::error_code(error, std::generic_category())));
}

// Opens (making it 0700 when missing) the folder name below parent, without following a link;
// accepted only when it is a real folder of ours. Returns -1 with cause set otherwise.
int OpenOwnFolder(int parent, const std::string& name, const std::string& path,
                  std::string& cause) {
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    cause = Because(path, errno);
    return -1;
  }
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    cause = Because(path, errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    cause = path + ": gehört einem anderen Benutzer";
    close(fd);
    return -1;
  }
  if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    cause = Because(path, errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  struct passwd* entry = getpwuid(geteuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// $XDG_RUNTIME_DIR when it is a private folder of ours; else <home>/.cache/tarvelo-locks, made
// 0700 and accepted only as a real folder of ours below a home of ours. Never a name in a shared
// folder such as /tmp, which another user could create first. Returns an open descriptor, or -1
// with cause set.
int OpenLockDir(std::string& cause) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    int fd = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      if (PrivateDirectory(fd)) return fd;
      close(fd);
    }
  }
  const std::string home = HomeFolder();
  if (home.empty()) {
    cause = "kein Laufzeit- und kein Home-Ordner";
    return -1;
  }
  int homeFd = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (homeFd < 0) {
    cause = Because(home, errno);
    return -1;
  }
  struct stat st;
  if (fstat(homeFd, &st) != 0 || st.st_uid != geteuid()) {
    cause = home + ": gehört einem anderen Benutzer";
    close(homeFd);
    return -1;
  }
  int cache = OpenOwnFolder(homeFd, ".cache", home + "/.cache", cause);
  close(homeFd);
  if (cache < 0) return -1;
  int fd = OpenOwnFolder(cache, "tarvelo-locks", home + "/.cache/tarvelo-locks", cause);
  close(cache);
  return fd;
}

}  // namespace

TLockTry TUserLock::TryTake(const std::u16string& name) {
  if (Held()) return TLockTry::Taken;
  failure_.clear();
  std::string why;
  int dir = OpenLockDir(why);
  if (dir < 0) {
    failure_ = FromUtf8(why);
    return TLockTry::Failed;
  }
  const std::string fileName = LockFileName(ToUtf8(name));
  int file = openat(dir, fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int openError = errno;
  close(dir);
  if (file < 0) {
    failure_ = FromUtf8(Because(fileName, openError));
    return TLockTry::Failed;
  }
  int r;
  do {
    r = flock(file, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    handle_ = file;
    return TLockTry::Taken;
  }
  int error = errno;
  close(file);
  if (error == EWOULDBLOCK) return TLockTry::Busy;
  failure_ = FromUtf8(Because(fileName, error));
  return TLockTry::Failed;
}

void TUserLock::Release() {
  if (!Held()) return;
  close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace tarvelo
