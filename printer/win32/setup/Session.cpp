/*
 * Handles the programs running around a setup: it ends those started from the installation folder,
 * and starts a program as the logged-on user although setup itself runs with higher rights. Ending
 * works from a process snapshot and compares image paths. Starting borrows the token of the
 * desktop shell and gives up with false when that yields no ordinary one.
 */
#include "Session.h"

#include <windows.h>
// tlhelp32.h needs the types of windows.h.
#include <tlhelp32.h>

#include <vector>

#include "Steps.h"

namespace tarvelo::printer::setup {

namespace {

// Doubles the buffer while it is too small: 260, 520 and so on up to 33280 characters, then gives
// up. The empty result on failure matches no folder in LiesIn.
std::wstring ImagePath(HANDLE process) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD chars = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &chars)) {
      path.resize(chars);
      return path;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
}

// dir must end in a backslash. Without it C:\tarvelo would also match C:\tarvelo2\a.exe.
bool LiesIn(const std::wstring& path, const std::wstring& dir) {
  return path.size() > dir.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(dir.size()), dir.c_str(),
                              static_cast<int>(dir.size()), TRUE) == CSTR_EQUAL;
}

bool IsElevated(HANDLE token) {
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

}  // namespace

// Returns how many processes it terminated; an empty folder name ends none.
int EndInstalledPrograms(const std::wstring& installDir) {
  std::wstring dir = installDir;
  if (dir.empty()) return 0;
  if (dir.back() != L'\\') dir += L'\\';
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    throw SetupError(L"Die laufenden Programme können nicht gelesen werden. " +
                     ErrorText(GetLastError()));
  }
  std::vector<PROCESSENTRY32W> processes;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    processes.push_back(entry);
  }
  CloseHandle(snapshot);
  // Not this program, nor the one that runs it (an uninstaller started from the folder).
  DWORD parent = 0;
  for (const PROCESSENTRY32W& process : processes) {
    if (process.th32ProcessID == GetCurrentProcessId()) parent = process.th32ParentProcessID;
  }
  std::vector<HANDLE> ended;
  for (const PROCESSENTRY32W& process : processes) {
    if (process.th32ProcessID == GetCurrentProcessId() || process.th32ProcessID == parent ||
        process.th32ProcessID == 0) {
      continue;
    }
    // The three rights serve reading the image path, ending the process and waiting for it. A
    // process that cannot be opened so is passed over.
    HANDLE running =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    process.th32ProcessID);
    if (running == nullptr) continue;
    if (LiesIn(ImagePath(running), dir) && TerminateProcess(running, 1)) {
      ended.push_back(running);
    } else {
      CloseHandle(running);
    }
  }
  for (HANDLE running : ended) {
    // TerminateProcess returns before the process is gone, and its files can stay in use until
    // then. The wait is limited to ten seconds for each process.
    WaitForSingleObject(running, 10000);
    CloseHandle(running);
  }
  return static_cast<int>(ended.size());
}

bool StartAsDesktopUser(const std::wstring& program) {
  const HWND shell = GetShellWindow();
  if (shell == nullptr) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(shell, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  HANDLE token = nullptr;
  const BOOL opened =
      OpenProcessToken(process, TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &token);
  CloseHandle(process);
  if (!opened) return false;
  HANDLE primary = nullptr;
  // A shell that runs elevated (user account control off, the built-in administrator) gives no
  // ordinary token: the program waits for the next log-on instead.
  const bool usable =
      !IsElevated(token) && DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                                             TokenPrimary, &primary);
  CloseHandle(token);
  if (!usable) return false;
  // The quotes keep a path with spaces together as one argument. The string is a local copy
  // because the call may write into its command line.
  std::wstring commandLine = L"\"" + program + L"\"";
  // C:\tarvelo\a.exe gives C:\tarvelo\. Without a backslash, npos + 1 wraps to 0, the folder is
  // empty, and nullptr is passed instead.
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const BOOL ok =
      CreateProcessWithTokenW(primary, 0, program.c_str(), commandLine.data(), 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  CloseHandle(primary);
  if (!ok) return false;
  // Closing these handles does not end the program; it runs on by itself.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace tarvelo::printer::setup
