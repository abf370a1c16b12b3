#include "system/Settings.h"

#include "core/Paths.h"
#include "core/SpoolPaths.h"
#include "core/Text.h"
#include "system/IniFile.h"

namespace tarvelo {

std::u16string GlobalIniPath(const std::u16string& installDir) {
  return IncludeTrailingPathDelimiter(installDir) + u"res" + PathDelim + u"global.ini";
}

std::u16string ReadNamespace(const std::u16string& installDir) {
  // A missing or unreadable global.ini reads as the default, no namespace, which every reader
  // reports itself. Nothing else is caught here: any other error keeps its own text on its way to
  // the caller's handler.
  return TIniFile(GlobalIniPath(installDir)).ReadString(u"settings", u"namespace", u"");
}

std::u16string ComposeSpoolDir(const std::u16string& commonAppData, const std::u16string& ns,
                               const std::u16string& user) {
  return spool::TreeBelow(commonAppData, ns, user).userFolder + PathDelim;
}

std::u16string ComposeSettingsDir(const std::u16string& appData, const std::u16string& ns) {
  return spool::TreeBelow(appData, ns).nsLevel + PathDelim;
}

std::u16string ComposeSettingsFile(const std::u16string& settingsDir) {
  return settingsDir + u"tarvelo.ini";
}

std::u16string ComposeShutdownDir(const std::u16string& installDir) {
  return installDir + u"res";
}

}  // namespace tarvelo
