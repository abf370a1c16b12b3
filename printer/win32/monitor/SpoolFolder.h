#pragma once
// The printing user's spool folder, made safe before a job is written into it.
#include <windows.h>

#include <string>

namespace tarvelo::printer {

// Makes commonAppData\tarvelo\ns\user ready for a job and returns it (without a trailing
// separator), or "" with GetLastError set. The two levels above are made when missing and refused
// when one is not a real folder; the user's folder is made private to the user and owned by them.
// An entry of that name that is not a real folder owned by the user (a file, a junction or link, a
// folder of someone else) is renamed aside, never written into, and a fresh folder is made.
// Needs the rights to make folders there and to give one to the user (the spooler's own).
std::u16string PrepareUserFolder(const std::u16string& commonAppData, const std::u16string& ns,
                                 const std::u16string& user, PSID userSid);

}  // namespace tarvelo::printer
