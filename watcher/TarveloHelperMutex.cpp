#include "TarveloHelperMutex.h"

#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

bool TarveloHelperMutexStartup(int argCount) {
  if (argCount > 0) return true;
  // An empty namespace runs unguarded; the main form reports the broken installation itself.
  std::u16string ns = ReadNamespace(GetInstallDir());
  if (ns.empty()) return true;
  // Only an existing name stops the start: a guard that cannot be created leaves the watcher
  // running unguarded.
  return CreateNamedMutex(ns + u"_mutex") != TMutexResult::AlreadyExists;
}

}  // namespace tarvelo
