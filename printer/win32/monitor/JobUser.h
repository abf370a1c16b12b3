#pragma once
// Who printed a job, and acting with the monitor's own rights for a moment.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvelo::printer {

struct JobUser {
  std::vector<BYTE> sid;
  std::wstring name;  // the log-on name, as the user's own programs get it
  PSID Sid() { return sid.data(); }
};

// What the spooler's job entry says (nothing without a printer name or job id).
struct JobEntry {
  std::wstring title;
  std::wstring user;
};
std::optional<JobEntry> ReadJobEntry(const wchar_t* printerName, DWORD jobId);

// The user the calling thread acts for: the spooler impersonates the printing user while it calls
// a port.
std::optional<JobUser> ThreadUser();
// An account named by the spooler's job entry.
std::optional<JobUser> UserNamed(const std::wstring& name);
// The user of this process when that is a person's account, which is the case when the monitor
// runs inside the printing program; never a service account such as the spooler's own.
std::optional<JobUser> ProcessUser();

// While it lives, the calling thread acts with the process's own rights (the spooler's); the
// impersonation it had is restored at the end.
class OwnRights {
 public:
  OwnRights();
  ~OwnRights();
  OwnRights(const OwnRights&) = delete;
  OwnRights& operator=(const OwnRights&) = delete;

 private:
  HANDLE token_ = nullptr;
};

}  // namespace tarvelo::printer
