#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>

#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ChildProcess.h"
#include "system/ErrorText.h"
#include "system/LowerCase.h"

// The child runs in a job object that kills its processes when its last handle closes: ours, held
// here, which the system closes when this process ends in any way. The child starts suspended and
// runs only once it is in the job, so nothing it starts escapes it.

namespace tarvelo {

namespace {

// Our environment block with the given variables replaced (names compared in any case) or added.
std::wstring EnvironmentBlockWith(const TEnvironment& changes) {
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
      const std::wstring entry = e;
      const size_t eq = entry.find(L'=', 1);  // "=C:=..." entries start with "="
      const std::u16string name = LowerCase(win::FromWide(entry.substr(0, eq).c_str()));
      bool replaced = false;
      for (const auto& change : changes) {
        if (LowerCase(change.first) == name) replaced = true;
      }
      if (!replaced) block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : changes) block += win::Wide(name + u"=" + value) + L'\0';
  block += L'\0';
  return block;
}

}  // namespace

struct TChildProcess::Impl {
  win::UniqueHandle job;  // closed last: the job's end kills what is left of the child
  win::UniqueHandle process;
};

TChildProcess::TChildProcess() : impl_(std::make_unique<Impl>()) {}
TChildProcess::~TChildProcess() {
  if (impl_->job) TerminateJobObject(impl_->job.Get(), 1);
}

std::error_code TChildProcess::Start(const TCommandLine& cmd, uint16_t showMode,
                                     const TEnvironment& environment) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showMode;
  PROCESS_INFORMATION pi{};

  win::UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return LastSystemError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits))) {
    return LastSystemError();
  }

  // CreateProcessW may write into the command line, so it gets a buffer of our own.
  std::wstring line = win::Wide(JoinCommandLine(cmd));
  std::wstring env = environment.empty() ? std::wstring() : EnvironmentBlockWith(environment);
  DWORD flags = CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED;
  if (!env.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags,
                      env.empty() ? nullptr : env.data(), nullptr, &si, &pi)) {
    return LastSystemError();
  }
  const win::UniqueHandle thread(pi.hThread);
  win::UniqueHandle process(pi.hProcess);
  if (!AssignProcessToJobObject(job.Get(), process.Get())) {
    // A child that could outlive us is not run.
    const std::error_code error = LastSystemError();
    TerminateProcess(process.Get(), 1);
    return error;
  }
  ResumeThread(thread.Get());
  impl_->job = std::move(job);
  impl_->process = std::move(process);
  return {};
}

std::optional<int32_t> TChildProcess::Poll() {
  const DWORD wait = WaitForSingleObject(impl_->process.Get(), 0);
  if (wait == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 0;
  if (wait != WAIT_OBJECT_0 || !GetExitCodeProcess(impl_->process.Get(), &code)) return kWaitFailed;
  // What the child started and left behind ends with it.
  if (impl_->job) TerminateJobObject(impl_->job.Get(), 1);
  return static_cast<int32_t>(code);
}

void TChildProcess::Stop() {
  if (impl_->job) TerminateJobObject(impl_->job.Get(), 1);
}

void TChildProcess::AwaitEnd(int milliseconds) {
  if (!impl_->process) return;
  WaitForSingleObject(impl_->process.Get(), static_cast<DWORD>(milliseconds));
}

void StartProgram(const std::u16string& program, const std::u16string& workDir,
                  const std::u16string& /*logFile: a program started by the shell has no output*/) {
  const std::wstring file = win::Wide(program);
  const std::wstring dir = win::Wide(workDir);
  ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, dir.c_str(), SW_SHOWNORMAL);
}

}  // namespace tarvelo
