// The anchor of the answer-to-deletion figure under Wine (scripts/bench-conversion.sh): starts
// the rest of its own command line as it stands, hidden, as the converter starts Ghostscript,
// waits for its end and prints the time from the start to the end in milliseconds. Inside Wine,
// so that the figure holds a Windows process's start and end, as the converter's does.
//   tarvelo_timed_run.exe PROGRAM ARGUMENTS...
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// The command line after the first argument (this program), with the quoting it had.
std::wstring RestOfCommandLine() {
  const wchar_t* p = GetCommandLineW();
  const bool quoted = *p == L'"';
  if (quoted) ++p;
  while (*p && (quoted ? *p != L'"' : *p != L' ' && *p != L'\t')) ++p;
  if (quoted && *p) ++p;
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}
}  // namespace

int wmain() {
  std::wstring command = RestOfCommandLine();
  if (command.empty()) return 2;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return 2;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("%.3f\n", static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                            static_cast<double>(frequency.QuadPart));
  return static_cast<int>(code);
}
