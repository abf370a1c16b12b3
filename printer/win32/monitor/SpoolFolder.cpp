#include "SpoolFolder.h"

#include <aclapi.h>

#include <ctime>
#include <vector>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/PrivateFolder_p.h"
#include "system/Settings.h"

namespace tarvelo::printer {

namespace {

struct LocalMemory {
  void* p = nullptr;
  ~LocalMemory() { LocalFree(p); }
};

// The entry itself, never what a junction or link points to.
win::UniqueHandle OpenEntry(const std::u16string& path) {
  return win::UniqueHandle(
      CreateFileW(win::Wide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsRealFolder(HANDLE entry) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(entry, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The owner's SID, copied; empty when it cannot be read.
std::vector<BYTE> OwnerOf(HANDLE entry) {
  PSID owner = nullptr;
  LocalMemory descriptor;
  if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor.p) != ERROR_SUCCESS ||
      owner == nullptr) {
    return {};
  }
  std::vector<BYTE> copy(GetLengthSid(owner));
  CopySid(static_cast<DWORD>(copy.size()), copy.data(), owner);
  return copy;
}

bool IsProcessUser(PSID sid) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const win::UniqueHandle token(raw);
  BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size)) return false;
  return EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid) != FALSE;
}

// A level of the installation: a real folder owned by the administrators or by the account the
// monitor runs as (SYSTEM in the spooler; where the monitor runs inside the printing program, as
// under Wine, the system gives every folder that account).
JobOutcome CheckLevel(const std::u16string& dir) {
  const win::UniqueHandle entry = OpenEntry(dir);
  if (!entry) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return JobOutcome::Passing(ERROR_PATH_NOT_FOUND);
    }
    return JobOutcome::Passing(error);
  }
  std::vector<BYTE> owner = OwnerOf(entry.Get());
  const bool systems =
      !owner.empty() &&
      (IsWellKnownSid(owner.data(), WinBuiltinAdministratorsSid) ||
       IsWellKnownSid(owner.data(), WinLocalSystemSid) || IsProcessUser(owner.data()));
  if (!IsRealFolder(entry.Get()) || !systems) {
    return JobOutcome::Refused(ERROR_BAD_PATHNAME,
                               L"Der Spool-Ordner \"" + win::Wide(dir) +
                                   L"\" ist kein Ordner des Systems; die Installation muss "
                                   L"repariert werden.");
  }
  return {};
}

std::wstring AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameChars = 256;
  DWORD domainChars = 256;
  SID_NAME_USE use{};
  if (!LookupAccountSidW(nullptr, sid, name, &nameChars, domain, &domainChars, &use)) return {};
  return std::wstring(name, nameChars);
}

// Renames the entry itself (a link, not its target) to its moved-aside name beside it.
bool MoveAside(const std::u16string& dir) {
  const std::u16string level = ExtractFilePath(dir);
  const std::string name = ToUtf8(ExtractFileName(dir));
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  return spool::TryFreeNames([&](unsigned attempt) {
    const std::u16string target = level + FromUtf8(spool::MovedAsideName(name, now, attempt));
    if (MoveFileExW(win::Wide(dir).c_str(), win::Wide(target).c_str(), 0)) {
      return spool::NameTry::Done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? spool::NameTry::Taken
                                                                       : spool::NameTry::Failed;
  });
}

bool EnableRestorePrivilege(HANDLE token) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &privileges.Privileges[0].Luid)) {
    return false;
  }
  return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

// The user's folder, owned by the user. Giving a folder to another account needs the restore
// privilege; it is enabled on this thread only, for this one call.
bool CreateUserFolder(const std::u16string& dir, const std::wstring& sid) {
  if (win::CreatePrivateFolder(dir, sid, true)) return true;
  if (GetLastError() != ERROR_INVALID_OWNER) return false;
  if (!ImpersonateSelf(SecurityImpersonation)) return false;
  bool created = false;
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, &token)) {
    if (EnableRestorePrivilege(token)) created = win::CreatePrivateFolder(dir, sid, true);
    CloseHandle(token);
  }
  const DWORD error = GetLastError();
  RevertToSelf();
  SetLastError(error);
  return created;
}

}  // namespace

JobOutcome PrepareUserFolder(const std::u16string& commonAppData, const std::u16string& ns,
                             const std::u16string& user, PSID userSid, std::u16string& dir) {
  dir = ComposeSpoolDir(commonAppData, ns, user);
  dir.pop_back();  // the trailing separator
  const std::u16string nsLevel = dir.substr(0, dir.size() - user.size() - 1);
  const std::u16string root = nsLevel.substr(0, nsLevel.size() - ns.size() - 1);
  // Only the installation makes the levels; no user can make or change them.
  for (const std::u16string& level : {root, nsLevel}) {
    JobOutcome checked = CheckLevel(level);
    if (!checked.ok()) return checked;
  }

  const std::wstring sid = win::SidText(userSid);
  if (sid.empty()) return JobOutcome::Passing(GetLastError());
  if (win::IsRealFolderOwnedBy(dir, userSid)) return {};
  if (const win::UniqueHandle entry = OpenEntry(dir)) {
    if (IsRealFolder(entry.Get())) {
      std::vector<BYTE> owner = OwnerOf(entry.Get());
      const std::wstring ownerName = owner.empty() ? L"" : AccountName(owner.data());
      if (!ownerName.empty() && CompareStringOrdinal(ownerName.c_str(), -1, win::Wide(user).c_str(),
                                                     -1, TRUE) == CSTR_EQUAL) {
        // Two accounts of one name (a local and a domain one) would share the folder: both keep
        // theirs, untouched, and this one's jobs are refused until an administrator decides.
        return JobOutcome::Refused(ERROR_ACCESS_DENIED,
                                   L"Der Spool-Ordner \"" + win::Wide(dir) +
                                       L"\" gehört einem anderen Konto gleichen Namens (" +
                                       win::SidText(owner.data()) + L"); der Auftrag von " + sid +
                                       L" wurde abgewiesen.");
      }
    }
  }
  if (GetFileAttributesW(win::Wide(dir).c_str()) != INVALID_FILE_ATTRIBUTES && !MoveAside(dir)) {
    return JobOutcome::Passing(GetLastError());
  }
  if (!CreateUserFolder(dir, sid)) {
    const DWORD error = GetLastError();
    return JobOutcome::Passing(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
  }
  // Made just now; anything else in its place (a race) is not used.
  if (!win::IsRealFolderOwnedBy(dir, userSid)) {
    return JobOutcome::Refused(ERROR_ACCESS_DENIED, L"Der Spool-Ordner \"" + win::Wide(dir) +
                                                        L"\" ist nach dem Anlegen nicht der "
                                                        L"eigene Ordner des Benutzers.");
  }
  return {};
}

}  // namespace tarvelo::printer
