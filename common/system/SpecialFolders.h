#pragma once
// The special folders, the user's log-on name and the installation directory.
#include <string>
#include <string_view>

namespace tarvelo {

// Folder of the running program's own executable, ending in the path separator.
std::u16string GetInstallDir();

// The three folder functions return folders without a trailing separator and never create them.
std::u16string GetCommonAppDataDir();
std::u16string GetAppDataDir();
std::u16string GetDesktopDir();
// Where the programs note what nobody would see otherwise (a converter that could not start or
// failed at once): Linux the XDG state folder's "tarvelo" ($XDG_STATE_HOME, else
// ~/.local/state); empty on Windows, where a program started from the shell has no output.
std::u16string GetLogDir();

// The log-on name (at most 254 UTF-16 code units), or "Unknown".
std::u16string GetLoginName();

// The rule GetLoginName applies to the platform's answer: a name that does not fit 254 code units,
// or no name at all, is "Unknown".
std::u16string AcceptLoginName(std::u16string_view name, bool delivered);

}  // namespace tarvelo
