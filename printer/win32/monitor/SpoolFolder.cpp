#include "SpoolFolder.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "RelativeFile.h"
#include "SystemLevel.h"
#include "core/SpoolPaths.h"
#include "core/Win32Support_p.h"
#include "system/PrivateFolder_p.h"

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

// The entry name below the open folder, itself, never what a junction or link points to.
win::UniqueHandle OpenEntryBelow(HANDLE folder, const std::u16string& name, ACCESS_MASK access) {
  const HANDLE entry =
      OpenBelow(folder, win::Wide(name), access | READ_CONTROL | FILE_READ_ATTRIBUTES,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0);
  return win::UniqueHandle(entry == INVALID_HANDLE_VALUE ? nullptr : entry);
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

JobOutcome LevelMissing(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return JobOutcome::Passing(ERROR_PATH_NOT_FOUND);
  }
  return JobOutcome::Passing(error);
}

// A level of the installation: a real folder that is the system's (owner and DACL,
// printer/win32/SystemLevel.h; the account the monitor runs as counts: SYSTEM in the spooler,
// the printing user where the monitor runs inside the printing program, as under Wine).
JobOutcome CheckLevel(const win::UniqueHandle& entry, const std::u16string& dir) {
  if (!IsRealFolder(entry.Get()) || !IsSystemsLevel(entry.Get())) {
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

// Renames the entry itself (a link, not its target), opened below the level, to its moved-aside
// name beside it.
bool MoveAside(HANDLE level, const std::u16string& user) {
  const win::UniqueHandle entry = OpenEntryBelow(level, user, DELETE);
  return entry && MoveAsideBelow(entry.Get(), level, win::Wide(user));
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

// Makes the user's folder below the level, private to the user (system/PrivateFolder_p.h's DACL)
// and owned by them. Giving a folder to another account needs the restore privilege; it is
// enabled on this thread only, for this one call.
bool CreateUserFolder(HANDLE level, const std::u16string& user, const std::wstring& sid) {
  const std::wstring sddl =
      L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor.p, nullptr)) {
    return false;
  }
  const auto create = [&] {
    const HANDLE made =
        OpenBelow(level, win::Wide(user), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                  FILE_DIRECTORY_FILE, descriptor.p, FILE_ATTRIBUTE_DIRECTORY);
    if (made == INVALID_HANDLE_VALUE) return false;
    CloseHandle(made);
    return true;
  };
  if (create()) return true;
  if (GetLastError() != ERROR_INVALID_OWNER) return false;
  if (!ImpersonateSelf(SecurityImpersonation)) return false;
  bool created = false;
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, &token)) {
    if (EnableRestorePrivilege(token)) created = create();
    CloseHandle(token);
  }
  const DWORD error = GetLastError();
  RevertToSelf();
  SetLastError(error);
  return created;
}

// The user's folder below the level when it is a real folder owned by the user.
win::UniqueHandle OpenOwnFolder(HANDLE level, const std::u16string& user, PSID userSid) {
  win::UniqueHandle folder =
      OpenEntryBelow(level, user, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE);
  if (!folder || !IsRealFolder(folder.Get())) return {};
  std::vector<BYTE> owner = OwnerOf(folder.Get());
  if (owner.empty() || !EqualSid(owner.data(), userSid)) return {};
  return folder;
}

}  // namespace

JobOutcome PrepareUserFolder(const std::u16string& commonAppData, const std::u16string& ns,
                             const std::u16string& user, PSID userSid, std::u16string& dir,
                             win::UniqueHandle& folder) {
  folder.Reset();
  const spool::TreePaths tree = spool::TreeBelow(commonAppData, ns, user);
  dir = tree.userFolder;
  const std::u16string& nsLevel = tree.nsLevel;
  const std::u16string& root = tree.top;
  // Only the installation makes the levels; no user can make or change them. Each is opened
  // through the one above, so what was checked is what is used.
  const win::UniqueHandle rootLevel = OpenEntry(root);
  if (!rootLevel) return LevelMissing(GetLastError());
  if (JobOutcome checked = CheckLevel(rootLevel, root); !checked.ok()) return checked;
  const win::UniqueHandle level = OpenEntryBelow(rootLevel.Get(), ns, FILE_TRAVERSE);
  if (!level) return LevelMissing(GetLastError());
  if (JobOutcome checked = CheckLevel(level, nsLevel); !checked.ok()) return checked;

  const std::wstring sid = win::SidText(userSid);
  if (sid.empty()) return JobOutcome::Passing(GetLastError());
  folder = OpenOwnFolder(level.Get(), user, userSid);
  if (folder) return {};
  if (const win::UniqueHandle entry = OpenEntryBelow(level.Get(), user, 0)) {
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
    if (!MoveAside(level.Get(), user)) return JobOutcome::Passing(GetLastError());
  }
  if (!CreateUserFolder(level.Get(), user, sid)) {
    const DWORD error = GetLastError();
    return JobOutcome::Passing(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
  }
  // Made just now; anything else in its place (a race) is not used.
  folder = OpenOwnFolder(level.Get(), user, userSid);
  if (!folder) {
    return JobOutcome::Refused(ERROR_ACCESS_DENIED, L"Der Spool-Ordner \"" + win::Wide(dir) +
                                                        L"\" ist nach dem Anlegen nicht der "
                                                        L"eigene Ordner des Benutzers.");
  }
  return {};
}

}  // namespace tarvelo::printer
