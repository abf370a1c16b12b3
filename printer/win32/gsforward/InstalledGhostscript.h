#pragma once
// The Ghostscript installations that Ghostscript's own installer registers on a machine.
#include <string>

namespace tarvelo::gsforward {

// The console program (gswin64c.exe, else gswin32c.exe) beside the GS_DLL of the newest version
// registered under HKLM\SOFTWARE\GPL Ghostscript\<version> in the 64-bit or the 32-bit registry
// view; versions compare numerically, part by part ("10.0" is newer than "9.56.1"). Empty when no
// registered version has a console program.
std::wstring NewestGhostscriptConsole();

}  // namespace tarvelo::gsforward
