#include <windows.h>

#include <vector>

#include "TarveloHelperMutex.h"
#include "system/win32/UserLock_p.h"

// The named mutex is a lock of the user's own (system/win32/UserLock_p.h): per user, across the
// user's sessions, released by the system when the process dies, and out of other users' reach.

namespace tarvelo {

namespace {

std::vector<HANDLE>& HeldLocks() {
  static std::vector<HANDLE> handles;
  return handles;
}

}  // namespace

TMutexResult CreateNamedMutex(const std::u16string& name) {
  HANDLE file = nullptr;
  switch (win::TryUserLock(name, file, &GuardFailure())) {
    case win::TLockTry::Taken:
      HeldLocks().push_back(file);
      return TMutexResult::Created;
    case win::TLockTry::Busy:
      return TMutexResult::AlreadyExists;
    case win::TLockTry::Failed:
      break;
  }
  return TMutexResult::Failed;
}

void ReleaseNamedMutex() {
  for (HANDLE h : HeldLocks()) CloseHandle(h);
  HeldLocks().clear();
}

}  // namespace tarvelo
