#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include "core/Paths.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"
#include "system/FileSystem.h"
#include "system/PrivateFolder_p.h"

namespace tarvelo {

namespace {

std::u16string WithoutTrailingDelims(std::u16string dir) {
  while (!dir.empty() && dir.back() == PathDelim) dir.pop_back();
  return dir;
}

// Creates the missing levels above dir with the ACL they inherit.
void ForceParents(const std::u16string& dir) {
  const std::u16string parent = ExtractFilePath(dir);
  // A drive ("C:") is its own parent and is never created.
  // A level that cannot be made shows in the folder's own failure.
  if (parent.size() < dir.size()) (void)ForceDirectories(parent);
}

struct LocalMemory {
  void* p = nullptr;
  ~LocalMemory() { LocalFree(p); }
};

// The SID of the user this process runs as, in its text form ("S-1-5-21-...").
std::wstring ProcessUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const win::UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::string buffer(size, '\0');
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return win::SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

// Whether this process may create a folder in dir, as the folder's DACL grants it.
bool MayAddFolderIn(const std::u16string& dir) {
  const std::wstring wide = win::Wide(dir);
  const SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(wide.c_str(), what, nullptr, 0, &size);
  if (size == 0) return true;  // unknown: try, and report a failure as before
  std::string descriptor(size, '\0');
  if (!GetFileSecurityW(wide.c_str(), what, descriptor.data(), size, &size)) return true;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &raw)) return true;
  const win::UniqueHandle token(raw);
  HANDLE rawImpersonation = nullptr;
  if (!DuplicateToken(token.Get(), SecurityImpersonation, &rawImpersonation)) return true;
  const win::UniqueHandle impersonation(rawImpersonation);
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_SUBDIRECTORY;
  MapGenericMask(&desired, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof(privileges);
  DWORD granted = 0;
  BOOL allowed = FALSE;
  if (!AccessCheck(descriptor.data(), impersonation.Get(), desired, &mapping, &privileges,
                   &privilegesSize, &granted, &allowed)) {
    return true;
  }
  return allowed != FALSE;
}

}  // namespace

bool DirectoryExists(const std::u16string& path) {
  DWORD attr = GetFileAttributesW(win::Wide(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::u16string& path) {
  DWORD attr = GetFileAttributesW(win::Wide(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::error_code ForceDirectories(const std::u16string& path) {
  const std::u16string dir = WithoutTrailingDelims(path);
  if (dir.empty()) return std::make_error_code(std::errc::invalid_argument);
  if (DirectoryExists(dir)) return {};
  ForceParents(dir);
  if (!CreateDirectoryW(win::Wide(dir).c_str(), nullptr) && !DirectoryExists(dir)) {
    return LastSystemError();
  }
  return DirectoryExists(dir) ? std::error_code()
                              : std::make_error_code(std::errc::not_a_directory);
}

std::error_code ForceSpoolDirectory(const std::u16string& spoolDir) {
  const std::error_code notOurs = std::make_error_code(std::errc::operation_not_permitted);
  const std::u16string dir = WithoutTrailingDelims(spoolDir);
  if (dir.empty()) return std::make_error_code(std::errc::invalid_argument);
  // How an existing folder of the user's is kept is the user's choice.
  if (DirectoryExists(dir)) return IsOwnSpoolFolder(dir) ? std::error_code() : notOurs;
  // The levels above are the installation's: never made here. Where the level does not let this
  // user add a folder (an installation), the printing component makes it on the first job.
  const std::u16string parent = WithoutTrailingDelims(ExtractFilePath(dir));
  if (!DirectoryExists(parent)) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (!MayAddFolderIn(parent)) return std::make_error_code(std::errc::permission_denied);

  const std::wstring user = ProcessUserSid();
  if (user.empty()) return LastSystemError();
  // Owned by the user even where new objects would belong to a group (the printing component
  // uses only a folder the user owns).
  if (!win::CreatePrivateFolder(dir, user, true)) return LastSystemError();
  return IsOwnSpoolFolder(dir) ? std::error_code() : notOurs;
}

bool IsOwnSpoolFolder(const std::u16string& path) {
  const std::wstring user = ProcessUserSid();
  LocalMemory sid;
  if (user.empty() || !ConvertStringSidToSidW(user.c_str(), &sid.p)) return false;
  return win::IsRealFolderOwnedBy(WithoutTrailingDelims(path), sid.p);
}

bool MayMakeSpoolFolder(const std::u16string& path) {
  const std::u16string dir = WithoutTrailingDelims(path);
  const std::u16string level = WithoutTrailingDelims(ExtractFilePath(dir));
  if (level.size() >= dir.size()) return true;  // the drive: nothing above to ask
  const DWORD attributes = GetFileAttributesW(win::Wide(level).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  return MayAddFolderIn(level);
}

namespace win {

std::wstring SidText(PSID sid) {
  LocalMemory text;
  if (!ConvertSidToStringSidW(sid, reinterpret_cast<wchar_t**>(&text.p))) return {};
  return static_cast<const wchar_t*>(text.p);
}

bool CreatePrivateFolder(const std::u16string& dir, const std::wstring& userSid, bool withOwner) {
  if (userSid.empty()) {
    SetLastError(ERROR_INVALID_SID);
    return false;
  }
  // Print jobs are the user's documents: the user's folder lets in the user, SYSTEM (the print
  // spooler writes there) and the administrators, each with full control passed on to the files
  // and folders inside, and inherits nothing from the shared levels above (P).
  const std::wstring owner = withOwner ? L"O:" + userSid : L"";
  const std::wstring sddl =
      owner + L"D:P(A;OICI;FA;;;" + userSid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor.p, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.p, FALSE};
  return CreateDirectoryW(Wide(dir).c_str(), &attributes) != 0;
}

bool IsRealFolderOwnedBy(const std::u16string& path, PSID owner) {
  // The entry itself, not what a junction or link points to.
  const UniqueHandle entry(
      CreateFileW(Wide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!entry) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(entry.Get(), &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  PSID entryOwner = nullptr;
  LocalMemory descriptor;
  if (GetSecurityInfo(entry.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &entryOwner, nullptr,
                      nullptr, nullptr, &descriptor.p) != ERROR_SUCCESS) {
    return false;
  }
  return entryOwner != nullptr && EqualSid(entryOwner, owner);
}

}  // namespace win

std::error_code RenameFile(const std::u16string& from, const std::u16string& to) {
  if (!MoveFileW(win::Wide(from).c_str(), win::Wide(to).c_str())) return LastSystemError();
  return {};
}

std::error_code RemoveFile(const std::u16string& path) {
  if (!DeleteFileW(win::Wide(path).c_str())) return LastSystemError();
  return {};
}

}  // namespace tarvelo
