// gswin32c.exe of the installation: the converter runs it as its Ghostscript. Ghostscript itself
// is installed by the user (its licence lets a separate program run it); this program runs the
// newest installed console program hidden, with exactly the arguments it received, and ends with
// its exit code. Windowless, so no console flashes up while a job converts.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "InstalledGhostscript.h"
#include "core/CommandLine.h"
#include "core/Win32Support_p.h"

namespace {

// Ends like a Ghostscript that failed, so the converter shows its failure message.
constexpr int kNoGhostscript = 1;

std::u16string U16(const wchar_t* text) {
  return tarvelo::win::FromWide(text);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring program = tarvelo::gsforward::NewestGhostscriptConsole();
  if (program.empty()) return kNoGhostscript;

  // The arguments as the C runtime split them, re-quoted by the same rules.
  tarvelo::TCommandLine cmd{{U16(program.c_str()), true, u""}};
  for (int i = 1; i < __argc; ++i) cmd.push_back({U16(__wargv[i]), false, u""});
  std::wstring line = tarvelo::win::Wide(tarvelo::JoinCommandLine(cmd));

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi)) {
    return kNoGhostscript;
  }
  const tarvelo::win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  DWORD code = kNoGhostscript;
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.Get(), &code)) {
    return kNoGhostscript;
  }
  return static_cast<int>(code);
}
