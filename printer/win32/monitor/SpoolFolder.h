#pragma once
// The printing user's spool folder, made safe before a job is written into it.
#include <windows.h>

#include <string>

#include "core/Win32Support_p.h"

namespace tarvelo::printer {

// What became of a folder or job: written, kept for a later try (a passing fault: the spooler
// holds the job), or refused (the job ends; reason goes to the event log).
struct JobOutcome {
  DWORD error = ERROR_SUCCESS;
  bool refused = false;
  std::wstring reason;
  bool ok() const { return error == ERROR_SUCCESS; }
  static JobOutcome Passing(DWORD error) { return {error, false, {}}; }
  static JobOutcome Refused(DWORD error, std::wstring why) { return {error, true, std::move(why)}; }
};

// Makes commonAppData\tarvelo\ns\user ready for a job, sets dir to it (without a trailing
// separator) and folder to a handle on it, through which the job is written: each level is opened
// through the one above it, never by a path checked earlier. The two levels above belong to the
// installation: missing ones are a passing fault (being installed or repaired), ones that are not
// the system's (real folders, owner and DACL: printer/win32/SystemLevel.h) refuse the job. The
// user's folder is made private to the user and owned by them. An entry of that name that is not
// such a folder (a file, a junction or link, an older installation's folder of another account) is
// renamed aside and a fresh folder made; a folder owned by another account of the same name (a
// local and a domain account) is left alone and the job refused. Needs the spooler's own rights.
JobOutcome PrepareUserFolder(const std::u16string& commonAppData, const std::u16string& ns,
                             const std::u16string& user, PSID userSid, std::u16string& dir,
                             win::UniqueHandle& folder);

}  // namespace tarvelo::printer
