#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TarveloHelperMutex.h"
#include "core/Text.h"

// The named mutex is an flock on a file of the user's own: per user (like a Windows session
// object), released by the kernel when the process dies, and out of reach of other users.

namespace tarvelo {

namespace {

std::vector<int>& HeldLocks() {
  static std::vector<int> fds;
  return fds;
}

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

// One plain file name for any mutex name: bytes outside [A-Za-z0-9_.-], and a leading ".", are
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

TMutexResult CreateNamedMutex(const std::u16string& name) {
  int dir = OpenLockDir();
  if (dir < 0) return TMutexResult::Failed;
  int fd = openat(dir, LockFileName(ToUtf8(name)).c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  close(dir);
  if (fd < 0) return TMutexResult::Failed;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    HeldLocks().push_back(fd);
    return TMutexResult::Created;
  }
  int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? TMutexResult::AlreadyExists : TMutexResult::Failed;
}

void ReleaseNamedMutex() {
  for (int fd : HeldLocks()) close(fd);
  HeldLocks().clear();
}

}  // namespace tarvelo
