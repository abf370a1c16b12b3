#pragma once
// The installation's namespace and the per-user directories composed from it.
#include <string>

namespace tarvelo {

// installDir (made to end in a separator) + "res" + sep + "global.ini".
std::u16string GlobalIniPath(const std::u16string& installDir);

// Section settings, key namespace of res/global.ini. Any error, a missing file or key, gives "".
std::u16string ReadNamespace(const std::u16string& installDir);

// commonAppData + sep "tarvelo" sep + ns + sep + user + sep.
std::u16string ComposeSpoolDir(const std::u16string& commonAppData, const std::u16string& ns,
                               const std::u16string& user);
// appData + sep "tarvelo" sep + ns + sep.
std::u16string ComposeSettingsDir(const std::u16string& appData, const std::u16string& ns);
// settingsDir + "tarvelo.ini".
std::u16string ComposeSettingsFile(const std::u16string& settingsDir);
// installDir + "res" (no trailing separator): the folder whose file-name changes mean "quit".
std::u16string ComposeShutdownDir(const std::u16string& installDir);

}  // namespace tarvelo
