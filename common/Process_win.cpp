#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>

#include "Desktop.h"
#include "Process.h"

namespace tarvelo {

namespace {

// Returned when the child was started but its end or exit code could not be read: the caller
// takes 0 as success, so this must never be 0.
constexpr int32_t kWaitFailed = -1;

std::wstring Wide(const std::u16string& s) {
  return std::wstring(s.begin(), s.end());
}

}  // namespace

int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showMode;
  PROCESS_INFORMATION pi{};

  // CreateProcessW may write into the command line, so it gets a buffer of our own.
  std::wstring line = Wide(JoinCommandLine(cmd));
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
    return -1;
  }

  while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
    Application().ProcessMessages();
    Sleep(50);
  }
  DWORD code = 0;
  bool ok = WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return ok ? static_cast<int32_t>(code) : kWaitFailed;
}

void StartProgram(const std::u16string& program, const std::u16string& workDir) {
  std::wstring file = Wide(program);
  std::wstring dir = Wide(workDir);
  ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, dir.c_str(), SW_SHOWNORMAL);
}

}  // namespace tarvelo
