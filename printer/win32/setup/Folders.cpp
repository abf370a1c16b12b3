#include "Folders.h"

#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <initializer_list>
#include <string>

#include "MonitorNames.h"
#include "RelativeFile.h"
#include "Steps.h"
#include "SystemLevel.h"
#include "core/SpoolName.h"
#include "core/SpoolPaths.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/Settings.h"

namespace tarvelo::printer::setup {

namespace {

// Users: list, traverse, read attributes and permissions; nothing that adds or changes.
constexpr wchar_t kLevelSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)";
// Here the users' entry is inherited by files and folders below (OICI). In kLevelSddl it is not,
// so a folder made under a spool level does not get read access for all users from it.
constexpr wchar_t kInstallFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// A file has nothing below it, so its entries carry no inheritance flags.
constexpr wchar_t kInstalledFileSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

// Throws, so locals such as Handle and LocalMemory are released on the way out. Raw handles (the
// token, a file search) have to be closed by the caller first, and the error code saved before
// that.
[[noreturn]] void Fail(const std::wstring& what, DWORD code) {
  throw SetupError(what + L" " + ErrorText(code));
}

// Owns the descriptor that the SDDL conversion allocates with LocalAlloc. LocalFree accepts
// nullptr, so a failed conversion needs no special case.
struct LocalMemory {
  void* p = nullptr;
  ~LocalMemory() { LocalFree(p); }
};

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(Handle&& other) noexcept : h(other.h) { other.h = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The rights of an administrator that pass over a DACL which shuts them out: taking ownership
// and restoring (writing owner and DACL), backing up (reading them).
void EnablePrivileges() {
  // The privileges are enabled on the process token and stay so after this function. It has to run
  // before the entries are opened for WRITE_DAC and WRITE_OWNER.
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    Fail(L"Die Rechte des Administrators können nicht gelesen werden.", GetLastError());
  }
  for (const wchar_t* name : {SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME, SE_BACKUP_NAME}) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges also returns TRUE when the account does not hold the privilege; only
    // GetLastError then tells, with ERROR_NOT_ALL_ASSIGNED.
    if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) ||
        !AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) ||
        GetLastError() != ERROR_SUCCESS) {
      const DWORD error = GetLastError();
      CloseHandle(token);
      Fail(std::wstring(L"Das Recht ") + name + L" fehlt.", error);
    }
  }
  CloseHandle(token);
}

// A junction carries the directory attribute as well, so the reparse attribute must be tested too.
// An entry whose attributes cannot be read does not count as a folder.
bool IsRealFolder(HANDLE entry) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(entry, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Owner Administrators and the given protected DACL, on the open entry itself.
void SetSystemSecurity(HANDLE entry, const wchar_t* sddl, const std::wstring& path) {
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor.p,
                                                            nullptr)) {
    Fail(L"Interner Fehler bei den Zugriffsrechten.", GetLastError());
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  // dacl points into descriptor, which must therefore stay alive until SetSecurityInfo has
  // returned.
  GetSecurityDescriptorDacl(descriptor.p, &present, &dacl, &defaulted);
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD adminsSize = sizeof(admins);
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize);
  // The protected flag cuts off entries inherited from the folder above, so the given DACL is the
  // whole of it. The handle needs WRITE_DAC and WRITE_OWNER.
  const DWORD result = SetSecurityInfo(
      entry, SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      admins, nullptr, dacl, nullptr);
  if (result != ERROR_SUCCESS) {
    Fail(L"Die Zugriffsrechte von \"" + path + L"\" können nicht gesetzt werden.", result);
  }
}

// One level below folder, as a handle that nobody else can write or delete through while it is
// held: made with the system's permissions, or kept where it is the system's already, or else
// (a file, a link, a folder someone else owns or may change, one held open by someone) moved
// aside and made afresh, never taken over.
Handle MakeLevel(HANDLE folder, const std::wstring& name, const std::wstring& path) {
  constexpr ACCESS_MASK kAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                  READ_CONTROL | WRITE_DAC | WRITE_OWNER | DELETE;
  LocalMemory security;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLevelSddl, SDDL_REVISION_1,
                                                            &security.p, nullptr)) {
    Fail(L"Interner Fehler bei den Zugriffsrechten.", GetLastError());
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    Handle level{OpenBelow(folder, name, kAccess, FILE_SHARE_READ, FILE_OPEN, 0)};
    if (level.h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        Handle made{OpenBelow(folder, name, kAccess, FILE_SHARE_READ, FILE_CREATE,
                              FILE_DIRECTORY_FILE, security.p, FILE_ATTRIBUTE_DIRECTORY)};
        if (made.h == INVALID_HANDLE_VALUE) {
          const DWORD failed = GetLastError();
          if (failed == ERROR_FILE_EXISTS || failed == ERROR_ALREADY_EXISTS) continue;
          Fail(L"Der Ordner \"" + path + L"\" kann nicht angelegt werden.", failed);
        }
        SetSystemSecurity(made.h, kLevelSddl, path);
        return made;
      }
      if (error != ERROR_SHARING_VIOLATION) {
        Fail(L"Der Ordner \"" + path + L"\" kann nicht geöffnet werden.", error);
      }
      // Someone holds it open to change it: it goes aside where the holder lets it.
      Handle held{OpenBelow(folder, name, DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0)};
      if (held.h == INVALID_HANDLE_VALUE || !MoveAsideBelow(held.h, folder, name)) {
        Fail(L"Der Ordner \"" + path +
                 L"\" wird von einem anderen Programm offen gehalten und "
                 L"lässt sich nicht beiseite legen.",
             GetLastError());
      }
      continue;
    }
    if (IsRealFolder(level.h) && IsSystemsLevel(level.h)) {
      SetSystemSecurity(level.h, kLevelSddl, path);
      return level;
    }
    if (!MoveAsideBelow(level.h, folder, name)) {
      Fail(L"\"" + path +
               L"\" ist nicht der Ordner des Systems und lässt sich nicht beiseite "
               L"legen.",
           GetLastError());
    }
  }
  Fail(L"Der Ordner \"" + path + L"\" wird immer wieder ersetzt.", ERROR_RETRY);
}

std::wstring CommonAppData() {
  wchar_t dir[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dir))) {
    Fail(L"Der Ordner für Programmdaten ist nicht bekannt.", ERROR_PATH_NOT_FOUND);
  }
  return dir;
}

// The namespace, checked with the programs' own rule before it becomes part of a path.
std::wstring Namespace(const std::wstring& installDir) {
  // wchar_t and char16_t are both 16 bits wide on Windows, so copying unit by unit loses nothing.
  const std::u16string dir(installDir.begin(), installDir.end());
  const std::u16string ns = ReadNamespace(dir);
  if (!IsUsableNamespace(ns)) {
    const std::u16string ini = GlobalIniPath(dir);
    throw SetupError(L"Der Namespace in \"" + std::wstring(ini.begin(), ini.end()) +
                     L"\" ist ungültig.");
  }
  return std::wstring(ns.begin(), ns.end());
}

// What an installation puts into its folder, at every depth. A folder holding anything else is
// someone else's too (or prepared by someone for the installer to run), and nothing in it is ours
// to replace, run or give new permissions.
struct InstallationEntry {
  const wchar_t* name;
  std::initializer_list<InstallationEntry> inside;
  bool folder = false;
};
const InstallationEntry kInstallation = {
    L"",
    {{L"tarvelo.exe", {}},
     {L"tarvelohelper.exe", {}},
     {L"tarvelosetup.exe", {}},
     {L"uninstall.exe", {}},
     // The shutdown signal's file stays only where an installer was ended while sending it.
     {L"res", {{L"global.ini", {}}, {L"tarvelo-setup.signal", {}}}, true},
     {L"gs", {{L"gs8.70", {{L"bin", {{L"gswin32c.exe", {}}}, true}}, true}}, true}},
    true};

const InstallationEntry* Find(const InstallationEntry& folder, const std::wstring& name) {
  for (const InstallationEntry& entry : folder.inside) {
    if (CompareStringOrdinal(name.c_str(), -1, entry.name, -1, TRUE) == CSTR_EQUAL) return &entry;
  }
  return nullptr;
}

[[noreturn]] void Foreign(const std::wstring& dir, const std::wstring& what) {
  throw SetupError(L"Der Ordner \"" + dir + L"\" enthält fremde Dateien (\"" + what +
                   L"\"); bitte wählen Sie einen leeren Ordner.");
}

// The entry opened as itself, so that nobody can write or delete it while the handle is held: one
// that someone holds open for that (to change it after our check) is refused, as is a link. The
// system compares share modes only for opens that ask for data: hence FILE_READ_DATA.
Handle OpenInstallationEntry(const std::wstring& path, bool folder, const std::wstring& top) {
  Handle entry{CreateFileW(
      path.c_str(), FILE_READ_DATA | READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  if (entry.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      throw SetupError(L"\"" + path +
                       L"\" wird von einem anderen Programm offen gehalten; die "
                       L"Installation wurde nicht verändert.");
    }
    Fail(L"\"" + path + L"\" kann nicht geöffnet werden.", error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(entry.h, &info)) {
    Fail(L"\"" + path + L"\" kann nicht gelesen werden.", GetLastError());
  }
  // Nothing of ours is a link: one would lead the installer's writes elsewhere.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
    Foreign(top, path.substr(top.size() + 1));
  }
  return entry;
}

// Walks dir as the installation's folder `shape`: every entry must be one of the installation's,
// of its kind. protect gives each the system's permissions; without it nothing is changed.
void WalkInstallation(const std::wstring& dir, const InstallationEntry& shape,
                      const std::wstring& top, bool protect) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  struct SearchCloser {
    HANDLE h;
    ~SearchCloser() { FindClose(h); }
  } closer{search};
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = dir + L"\\" + name;
    const InstallationEntry* own = Find(shape, name);
    if (own == nullptr) Foreign(top, path.substr(top.size() + 1));
    const Handle entry = OpenInstallationEntry(path, own->folder, top);
    if (protect) {
      SetSystemSecurity(entry.h, own->folder ? kInstallFolderSddl : kInstalledFileSddl, path);
    }
    if (own->folder) WalkInstallation(path, *own, top, protect);
  } while (FindNextFileW(search, &found));
}

// The tree's levels (its user folders aside) below the machine's data folder.
spool::TreePaths SpoolLevels(const std::wstring& common, const std::wstring& ns) {
  return spool::TreeBelow(win::FromWide(common.c_str()), win::FromWide(ns.c_str()));
}

std::wstring WithoutTrailingSeparator(std::wstring dir) {
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

}  // namespace

void MakeSpoolLevels(const std::wstring& installDir) {
  const std::wstring ns = Namespace(installDir);
  EnablePrivileges();
  const std::wstring common = CommonAppData();
  // The machine's own data folder; each level below it is opened through its parent's handle.
  Handle commonDir{CreateFileW(common.c_str(), FILE_TRAVERSE | FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (commonDir.h == INVALID_HANDLE_VALUE) {
    Fail(L"Der Ordner \"" + common + L"\" kann nicht geöffnet werden.", GetLastError());
  }
  const spool::TreePaths tree = SpoolLevels(common, ns);
  const Handle rootLevel =
      MakeLevel(commonDir.h, win::Wide(FromUtf8(spool::kTreeName)), win::Wide(tree.top));
  MakeLevel(rootLevel.h, ns, win::Wide(tree.nsLevel));
}

void RemoveSpoolLevels(const std::wstring& installDir) {
  const spool::TreePaths tree = SpoolLevels(CommonAppData(), Namespace(installDir));
  // Removing a link removes the link alone; a level that still holds users' folders stays.
  RemoveDirectoryW(win::Wide(tree.nsLevel).c_str());
  RemoveDirectoryW(win::Wide(tree.top).c_str());
}

void ProtectInstallFolder(const std::wstring& installDir) {
  const std::wstring dir = WithoutTrailingSeparator(installDir);
  EnablePrivileges();
  if (SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) != ERROR_SUCCESS &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      Fail(L"Der Ordner \"" + dir + L"\" kann nicht angelegt werden.", GetLastError());
    }
  }
  Handle entry{CreateFileW(
      dir.c_str(),
      FILE_LIST_DIRECTORY | READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  if (entry.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      throw SetupError(L"Der Ordner \"" + dir +
                       L"\" wird von einem anderen Programm offen "
                       L"gehalten; bitte wählen Sie einen anderen.");
    }
    Fail(L"Der Ordner \"" + dir + L"\" kann nicht geöffnet werden.", error);
  }
  if (!IsRealFolder(entry.h)) {
    Fail(L"\"" + dir + L"\" ist kein Ordner (eine Verknüpfung?); bitte wählen Sie einen anderen.",
         ERROR_DIRECTORY);
  }
  // Checked whole before anything changes; checked again once no user can add to the folder, and
  // only then is what lies in it made the administrators'.
  WalkInstallation(dir, kInstallation, dir, false);
  SetSystemSecurity(entry.h, kInstallFolderSddl, dir);
  WalkInstallation(dir, kInstallation, dir, true);
}

void RegisterEventSource() {
  HKEY key = nullptr;
  const LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, nullptr, 0,
                                      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    Fail(L"Die Quelle für die Ereignisanzeige kann nicht eingetragen werden.",
         static_cast<DWORD>(result));
  }
  const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                 sizeof(types));
  // Event Viewer takes the entries' text from the monitor's message table.
  const std::wstring messages = std::wstring(L"%SystemRoot%\\System32\\") + kMonitorDll;
  const LONG file = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                                   reinterpret_cast<const BYTE*>(messages.c_str()),
                                   static_cast<DWORD>((messages.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (file != ERROR_SUCCESS) {
    Fail(L"Die Meldungsdatei für die Ereignisanzeige kann nicht eingetragen werden.",
         static_cast<DWORD>(file));
  }
}

void UnregisterEventSource() {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, KEY_WOW64_64KEY, 0);
}

}  // namespace tarvelo::printer::setup
