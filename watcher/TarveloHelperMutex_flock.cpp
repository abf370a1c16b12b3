#include <unistd.h>

#include <vector>

#include "TarveloHelperMutex.h"
#include "system/linux/UserLock_p.h"

// The named mutex is a lock of the user's own (system/UserLock_p.h): per user, like a Windows
// session object, and released by the kernel when the process dies.

namespace tarvelo {

namespace {

std::vector<int>& HeldLocks() {
  static std::vector<int> fds;
  return fds;
}

}  // namespace

TMutexResult CreateNamedMutex(const std::u16string& name) {
  int fd = -1;
  switch (posix::TryUserLock(name, fd, &GuardFailure())) {
    case posix::TLockTry::Taken:
      HeldLocks().push_back(fd);
      return TMutexResult::Created;
    case posix::TLockTry::Busy:
      return TMutexResult::AlreadyExists;
    case posix::TLockTry::Failed:
      break;
  }
  return TMutexResult::Failed;
}

void ReleaseNamedMutex() {
  for (int fd : HeldLocks()) close(fd);
  HeldLocks().clear();
}

}  // namespace tarvelo
