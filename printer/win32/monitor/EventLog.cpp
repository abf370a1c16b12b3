#include "EventLog.h"

#include <windows.h>

#include "MonitorNames.h"

namespace tarvelo::printer {

namespace {

#ifdef TARVELO_MONITOR_TEST_HOOKS
// Tests read the entries from a file of their own; Wine only traces them.
void CopyForTests(WORD type, const std::wstring& text) {
  wchar_t path[MAX_PATH];
  const DWORD chars = GetEnvironmentVariableW(L"TARVELO_MONITOR_EVENT_LOG", path, MAX_PATH);
  // A result of MAX_PATH or more is the size the value would need, and path then holds no usable
  // name.
  if (chars == 0 || chars >= MAX_PATH) return;
  const std::wstring line =
      (type == EVENTLOG_ERROR_TYPE ? L"error: " : L"warning: ") + text + L"\n";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}
#endif

void Report(WORD type, const std::wstring& text) {
  if (HANDLE source = RegisterEventSourceW(nullptr, kEventSource)) {
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(source, type, 0, type == EVENTLOG_ERROR_TYPE ? kEventRefused : kEventWaiting,
                 nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
  }
#ifdef TARVELO_MONITOR_TEST_HOOKS
  CopyForTests(type, text);
#endif
}

}  // namespace

void LogRefusal(const std::wstring& text) {
  Report(EVENTLOG_ERROR_TYPE, text);
}

void LogPassingFault(const std::wstring& text) {
  Report(EVENTLOG_WARNING_TYPE, text);
}

}  // namespace tarvelo::printer
