/*
 * Runs the programs as Windows processes under Wine or Windows handles, and maps the build's Linux
 * paths to drive Z:. ChildProcess keeps the handles from CreateProcessW and answers its questions
 * through them, from Running() to the exit code. Each child gets an environment block built from
 * the test's own variables with the installation's laid over them. ConfirmBox looks for a box by
 * the child's process id and caption, then presses OK until the window is gone.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "Ghostscript.h"
#include "LinuxRun.h"
#include "Programs.h"
#include "ProgramsPlatform.h"
#include "Win32Box.h"
#include "core/CommandLine.h"
#include "core/Text.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

namespace detail {

namespace {

// The build records Linux paths; under Wine the Linux root is drive Z:.
fs::path FromBuild(std::string path) {
  // For example, "/build/bin" becomes "Z:\build\bin".
  std::replace(path.begin(), path.end(), '/', '\\');
  return fs::path(FromUtf8("Z:" + path));
}

}  // namespace

fs::path BinDir() {
  return FromBuild(TARVELO_BIN_DIR);
}

// The levels inherit ProgramData's ACL here, so every user may add a folder of their own.
void MakeSpoolLevels(const std::u16string& commonAppData, const std::u16string& ns) {
  fs::create_directories(fs::path(commonAppData) / u"tarvelo" / fs::path(ns));
}

UserDirs PrepareUserDirs(const fs::path& /*root*/) {
  // The environment stays empty because these are the real folders; the unique namespace alone
  // keeps tests apart.
  return UserDirs{GetCommonAppDataDir(), GetAppDataDir(), {}};
}

void PlaceGhostscript(Ghostscript kind, const fs::path& program) {
  const fs::path standIns = FromBuild(TARVELO_TEST_GS_DIR);
  switch (kind) {
    // Both kinds use the same forwarding program here, so they differ only on Linux.
    case Ghostscript::Real:
    case Ghostscript::Forwarding:
      PlaceFile(standIns / "tarvelo_gs_forward.exe", program);
      break;
    case Ghostscript::Recording:
      PlaceFile(standIns / "tarvelo_gs_recorder.exe", program);
      break;
    case Ghostscript::None:
      break;
  }
}

}  // namespace detail

namespace {

std::wstring Wide(const std::u16string& text) {
  // Copies unit by unit, which holds because wchar_t has 16 bits on Windows; surrogate pairs pass
  // through unchanged.
  return std::wstring(text.begin(), text.end());
}
std::wstring Wide(const std::string& utf8) {
  return Wide(FromUtf8(utf8));
}

std::wstring KeyOf(const std::wstring& entry) {
  // Entries like "=C:=C:\x" belong to the shell; their key starts after the first "=".
  std::wstring key = entry.substr(0, entry.find(L'=', 1));
  for (auto& c : key) c = static_cast<wchar_t>(std::towupper(c));
  return key;
}

// The test's own environment with env laid over it, as a sorted Unicode block.
std::wstring EnvironmentBlock(const Env& env) {
  std::vector<std::wstring> entries;
  wchar_t* own = GetEnvironmentStringsW();
  // The block is a row of zero-terminated strings, and an empty one ends it.
  for (const wchar_t* p = own; *p; p += wcslen(p) + 1) entries.emplace_back(p);
  FreeEnvironmentStringsW(own);
  for (const auto& [key, value] : env) {
    const std::wstring k = Wide(key);
    std::wstring upper = k;
    for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    // Removes the inherited entry whatever its case, so "PATH" replaces "Path". It also removes an
    // earlier entry of env with that name, so the last one wins.
    std::erase_if(entries, [&](const std::wstring& e) { return KeyOf(e) == upper; });
    entries.push_back(k + L"=" + Wide(value));
  }
  std::sort(entries.begin(), entries.end(),
            [](const std::wstring& a, const std::wstring& b) { return KeyOf(a) < KeyOf(b); });
  std::wstring block;
  // Each entry keeps its own zero and one more closes the block: "A=1", zero, "B=2", zero, zero.
  for (const auto& e : entries) block += e + L'\0';
  return block + L'\0';
}

}  // namespace

// The open process handle keeps the exit code readable after the child has ended, and its process
// id from being reused.
struct ChildProcess::Impl {
  PROCESS_INFORMATION pi{};
};

ChildProcess::~ChildProcess() {
  // Must come before the handles are closed, since Kill works through them.
  Kill();
  if (impl_) {
    CloseHandle(impl_->pi.hProcess);
    CloseHandle(impl_->pi.hThread);
  }
  delete impl_;
}

bool ChildProcess::Start(const fs::path& program, const std::vector<std::u16string>& args,
                         const Env& env, const fs::path& workDir) {
  // Quoted as the programs quote theirs, so each argument arrives as it is.
  TCommandLine line{{ToU16(program), false, u""}};
  for (const auto& a : args) line.push_back({a, false, u""});
  std::wstring cmd = Wide(JoinCommandLine(line));
  std::wstring block = EnvironmentBlock(env);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // The command line is passed as a writable buffer because CreateProcessW may change it. The
  // Unicode flag is needed for the block of wide characters; without it the block would be read as
  // ANSI text.
  if (!CreateProcessW(program.wstring().c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, block.data(), workDir.wstring().c_str(), &si,
                      &pi)) {
    return false;
  }
  // The former child's handles are given up only after the new one has started, so a failed start
  // leaves the object as it was.
  if (impl_) {
    CloseHandle(impl_->pi.hProcess);
    CloseHandle(impl_->pi.hThread);
    delete impl_;
  }
  impl_ = new Impl{pi};
  return true;
}

bool ChildProcess::Running() {
  // A wait of zero milliseconds only asks for the state. The exit code would be ambiguous, since a
  // running process reports 259, which a program may also return.
  return impl_ && WaitForSingleObject(impl_->pi.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (!impl_) return std::nullopt;
  if (WaitForSingleObject(impl_->pi.hProcess, static_cast<DWORD>(timeout.count())) !=
      WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(impl_->pi.hProcess, &code);
  // The code is unsigned in Windows, so a program that ends with -1 reads as 0xFFFFFFFF and turns
  // back into -1 here.
  return static_cast<int>(code);
}

long ChildProcess::Pid() const {
  return impl_ ? static_cast<long>(impl_->pi.dwProcessId) : 0;
}

void ChildProcess::Kill() {
  if (!Running()) return;
  TerminateProcess(impl_->pi.hProcess, 1);
  // TerminateProcess returns before the process is gone, so this waits for its end, for ten
  // seconds at the longest.
  WaitForSingleObject(impl_->pi.hProcess, 10000);
}

// Pressed again while the box stays open.
bool ConfirmBox(const ChildProcess& owner, const std::string& caption,
                std::chrono::milliseconds timeout) {
  if (owner.Pid() == 0) return false;
  const BoxQuery query{0, static_cast<DWORD>(owner.Pid()), Wide(caption)};
  HWND box = nullptr;
  if (!PollUntil([&] { return (box = FindBox(query)) != nullptr; }, timeout)) return false;
  // Counted afresh after the search, as on Linux, so finding and closing the box each get the full
  // time-out.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (IsWindow(box)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    PressOk(box);
    PollUntil([&] { return !IsWindow(box); }, std::chrono::seconds(2));
  }
  return true;
}

std::optional<std::string> RunLinuxTool(const std::vector<std::string>& argv) {
  std::string output;
  // Output of a tool that ends with another code than 0 is discarded, which matches the Linux
  // half.
  if (RunLinux(argv, &output) != 0) return std::nullopt;
  return output;
}

std::string LinuxPath(const fs::path& path) {
  return UnixFileName(fs::absolute(path).wstring());
}

}  // namespace tarvelo::test
