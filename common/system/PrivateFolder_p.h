#pragma once
// Internal to the Win32 files and the port monitor: a user's private spool folder. Never included
// by portable code.
#include <windows.h>

#include <string>

namespace tarvelo::win {

// The SID's text form ("S-1-5-21-..."), or "" when it cannot be given.
std::wstring SidText(PSID sid);

// Creates the folder dir (its parent must exist) private to the user with the SID userSid (text
// form): full control for that user, SYSTEM (the print spooler writes there) and the
// administrators, passed on to what is inside, nothing inherited from above. withOwner makes that
// user its owner too (a caller that is not that user needs the right to give ownership away). True
// when this call created it; GetLastError tells why not.
bool CreatePrivateFolder(const std::u16string& dir, const std::wstring& userSid, bool withOwner);

// True when path is itself a folder (not a file, junction or other reparse point) owned by owner.
bool IsRealFolderOwnedBy(const std::u16string& path, PSID owner);

}  // namespace tarvelo::win
