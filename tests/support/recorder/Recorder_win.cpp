// Stand-in converter: appends "<pid> <performance counter> <working folder>" as one line to
// starts.log beside its own executable, then ends; or, when recorded-converter.exe lies beside it,
// starts that program in the same folder and environment and ends, so that the starts of a real
// converter are counted too.
#include <windows.h>

#include <string>

#include "WideText_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);

  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::wstring dir(exe, n);
  dir.erase(dir.find_last_of(L"\\/") + 1);
  const std::wstring log = dir + L"starts.log";

  wchar_t cwd[MAX_PATH];
  DWORD c = GetCurrentDirectoryW(MAX_PATH, cwd);
  const std::string line = std::to_string(GetCurrentProcessId()) + " " +
                           std::to_string(now.QuadPart) + " " +
                           tarvelo::test::Utf8(std::wstring(cwd, c < MAX_PATH ? c : 0)) + "\n";

  // Recorders started together compete for the file: retry a sharing conflict for a while.
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 100 && h == INVALID_HANDLE_VALUE; ++i) {
    h = CreateFileW(log.c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Sleep(20);
  }
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL ok = WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
  if (!ok || written != line.size()) return 1;

  const std::wstring next = dir + L"recorded-converter.exe";
  if (GetFileAttributesW(next.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(next.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return 1;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
