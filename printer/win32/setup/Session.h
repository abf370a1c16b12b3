#pragma once
// The setup program's steps on running programs. A failure throws SetupError.
#include <string>

namespace tarvelo::printer::setup {

// Ends every process whose program lies in installDir (except this one) and waits until each has
// ended, so that no file of the installation is replaced under a running program. Returns how
// many were ended.
int EndInstalledPrograms(const std::wstring& installDir);

// Starts program as the user logged on at this desktop, with the token of that user's shell
// (never an elevated one). False, with nothing started, when there is no shell or its token is
// elevated: the program then starts at the user's next log-on.
bool StartAsDesktopUser(const std::wstring& program);

}  // namespace tarvelo::printer::setup
