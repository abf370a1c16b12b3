/*
 * Starts a program as a child process and lets the caller ask, without blocking, whether it has
 * ended. Start keeps the process handle in Impl, and Poll queries that handle, so a successful
 * Start must come first.
 */
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>

#include "core/Win32Support_p.h"
#include "system/ChildProcess.h"

namespace tarvelo {

struct TChildProcess::Impl {
  win::UniqueHandle process;
};

TChildProcess::TChildProcess() : impl_(std::make_unique<Impl>()) {}
TChildProcess::~TChildProcess() = default;

bool TChildProcess::Start(const TCommandLine& cmd, uint16_t showMode) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // Without this flag Windows ignores wShowWindow, and showMode would have no effect.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showMode;
  PROCESS_INFORMATION pi{};

  // CreateProcessW may write into the command line, so it gets a buffer of our own.
  std::wstring line = win::Wide(JoinCommandLine(cmd));
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  // Only the process handle is kept for Poll; the thread handle is closed on return, which doesn't
  // stop the child.
  const win::UniqueHandle thread(pi.hThread);
  impl_->process.Reset(pi.hProcess);
  return true;
}

std::optional<int32_t> TChildProcess::Poll() {
  // A zero timeout makes this a pure query: WAIT_TIMEOUT means the child still runs, reported as
  // nullopt.
  const DWORD wait = WaitForSingleObject(impl_->process.Get(), 0);
  if (wait == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 0;
  if (wait != WAIT_OBJECT_0 || !GetExitCodeProcess(impl_->process.Get(), &code)) return kWaitFailed;
  return static_cast<int32_t>(code);
}

void StartProgram(const std::u16string& program, const std::u16string& workDir) {
  const std::wstring file = win::Wide(program);
  const std::wstring dir = win::Wide(workDir);
  ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, dir.c_str(), SW_SHOWNORMAL);
}

}  // namespace tarvelo
