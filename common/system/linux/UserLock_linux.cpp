#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Text.h"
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

uint64_t Fnv1a(const std::string& bytes, uint64_t basis) {
  uint64_t h = basis;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// One plain file name for any lock name: bytes outside [A-Za-z0-9_.-], and a leading ".", are
// percent-encoded, so "/" can't reach another folder and "." or ".." can't name a folder. An
// overlong result keeps a readable start and ends in "~" and a 128-bit hash of the name ("~"
// never occurs in an encoded name, so the two forms can't collide).
std::string LockFileName(const std::string& name) {
  std::string encoded;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || (c == '.' && i > 0);
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      encoded += hex;
    }
  }
  constexpr size_t kMaxName = 200;
  if (encoded.size() <= kMaxName) return encoded;
  char hash[40];
  std::snprintf(hash, sizeof(hash), "~%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(name, 0xcbf29ce484222325ULL)),
                static_cast<unsigned long long>(Fnv1a(name, 0x84222325cbf29ce4ULL)));
  return encoded.substr(0, 100) + hash;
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
