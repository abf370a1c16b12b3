#include "TarveloHelperMutex.h"

#include "core/SpoolName.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

bool TarveloHelperMutexStartup(int argCount) {
  if (argCount > 0) return true;
  // An empty or unusable namespace runs unguarded; the main form reports it itself.
  std::u16string ns = ReadNamespace(GetInstallDir());
  if (!IsUsableNamespace(ns)) return true;
  // Only an existing name stops the start: a guard that cannot be created leaves the watcher
  // running unguarded.
  return CreateNamedMutex(ns + u"_mutex") != TMutexResult::AlreadyExists;
}

}  // namespace tarvelo
