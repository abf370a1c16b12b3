#include "TarveloHelperMutex.h"

#include <memory>
#include <vector>

#include "core/SpoolName.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"
#include "system/UserLock.h"

namespace tarvelo {

namespace {
// Held until the process ends (or ReleaseNamedMutex); each name by a lock of its own, as a
// second mutex of a name that exists is refused also within one process.
std::vector<std::unique_ptr<TUserLock>>& HeldLocks() {
  static std::vector<std::unique_ptr<TUserLock>> locks;
  return locks;
}
}  // namespace

TMutexResult CreateNamedMutex(const std::u16string& name) {
  auto lock = std::make_unique<TUserLock>();
  switch (lock->TryTake(name)) {
    case TLockTry::Taken:
      HeldLocks().push_back(std::move(lock));
      return TMutexResult::Created;
    case TLockTry::Busy:
      return TMutexResult::AlreadyExists;
    case TLockTry::Failed:
      GuardFailure() = lock->Failure();
      break;
  }
  return TMutexResult::Failed;
}

void ReleaseNamedMutex() {
  HeldLocks().clear();
}

std::u16string& GuardFailure() {
  static std::u16string failure;
  return failure;
}

bool TarveloHelperMutexStartup(int argCount) {
  if (argCount > 0) return true;
  // An empty or unusable namespace runs unguarded; the main form reports it itself.
  std::u16string ns = ReadNamespace(GetInstallDir());
  if (!IsUsableNamespace(ns)) return true;
  // Only an existing name stops the start: a guard that cannot be created leaves the watcher
  // running unguarded, and the main form says why (GuardFailure).
  return CreateNamedMutex(lockname::Guard(ns)) != TMutexResult::AlreadyExists;
}

}  // namespace tarvelo
