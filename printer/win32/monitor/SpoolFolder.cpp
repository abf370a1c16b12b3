#include "SpoolFolder.h"

#include <ctime>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/PrivateFolder_p.h"
#include "system/Settings.h"

namespace tarvelo::printer {

namespace {

bool IsRealFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// One of the levels that belong to the installation: made when missing, never followed when it
// is a link.
bool EnsureLevel(const std::u16string& dir) {
  const std::wstring path = win::Wide(dir);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryW(path.c_str(), nullptr);
  }
  if (!IsRealFolder(GetFileAttributesW(path.c_str()))) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  return true;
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

std::u16string PrepareUserFolder(const std::u16string& commonAppData, const std::u16string& ns,
                                 const std::u16string& user, PSID userSid) {
  std::u16string dir = ComposeSpoolDir(commonAppData, ns, user);
  dir.pop_back();  // the trailing separator
  const std::u16string nsLevel = dir.substr(0, dir.size() - user.size() - 1);
  const std::u16string root = nsLevel.substr(0, nsLevel.size() - ns.size() - 1);
  if (!EnsureLevel(root) || !EnsureLevel(nsLevel)) return {};

  const std::wstring sid = win::SidText(userSid);
  if (sid.empty()) return {};
  if (win::IsRealFolderOwnedBy(dir, userSid)) return dir;
  if (GetFileAttributesW(win::Wide(dir).c_str()) != INVALID_FILE_ATTRIBUTES && !MoveAside(dir)) {
    return {};
  }
  if (!CreateUserFolder(dir, sid)) return {};
  // Made just now; anything else in its place (a race) is not used.
  if (!win::IsRealFolderOwnedBy(dir, userSid)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return dir;
}

}  // namespace tarvelo::printer
