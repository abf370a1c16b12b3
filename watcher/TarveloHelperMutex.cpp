#include "TarveloHelperMutex.h"

#include "core/SpoolName.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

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
  return CreateNamedMutex(ns + u"_mutex") != TMutexResult::AlreadyExists;
}

}  // namespace tarvelo
