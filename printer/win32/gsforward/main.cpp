// gswin32c.exe of the installation: the converter runs it as its Ghostscript. Ghostscript itself
// is installed by the user (its licence lets a separate program run it); this program runs the
// newest installed console program hidden, with exactly the arguments it received, and ends with
// its exit code. Windowless, so no console flashes up while a job converts. When it cannot run
// one it says why in a box of its own before failing: the converter's own failure message only
// asks to check write rights, which would send the user the wrong way.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "InstalledGhostscript.h"
#include "core/CommandLine.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"

namespace {

// Ends like a Ghostscript that failed, so the converter shows its failure message.
constexpr int kNoGhostscript = 1;

std::u16string U16(const wchar_t* text) {
  return tarvelo::win::FromWide(text);
}

// Tests read the boxes a program shows from the file TARVELO_BOX_LOG names, one line
// "<caption>\t<kind>\t<text>" (UTF-8) each, as the programs' own boxes are logged.
void LogBox([[maybe_unused]] const std::u16string& caption,
            [[maybe_unused]] const std::u16string& text) {
#ifdef TARVELO_TEST_HOOKS
  const DWORD size = GetEnvironmentVariableW(L"TARVELO_BOX_LOG", nullptr, 0);
  if (size == 0) return;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"TARVELO_BOX_LOG", path.data(), size));
  const tarvelo::win::UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string line = tarvelo::ToUtf8(caption) + "\terror\t" + tarvelo::ToUtf8(text) + "\n";
  DWORD written = 0;
  WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#endif
}

// The converter runs this program hidden and without a window of its own, so the box is brought
// to the front by itself (MB_SETFOREGROUND | MB_TOPMOST) to be seen at all.
int Fail(const std::u16string& text) {
  const std::u16string caption = u"tarvelo";
  LogBox(caption, text);
  MessageBoxW(nullptr, tarvelo::win::Wide(text).c_str(), tarvelo::win::Wide(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  return kNoGhostscript;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring program = tarvelo::gsforward::NewestGhostscriptConsole();
  if (program.empty()) {
    return Fail(
        u"Es ist kein Ghostscript installiert. Bitte installieren Sie GPL Ghostscript und "
        u"drucken Sie das Dokument danach erneut.");
  }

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
    return Fail(u"Ghostscript (" + U16(program.c_str()) + u") kann nicht gestartet werden: " +
                tarvelo::ErrorText(tarvelo::LastSystemError()) + u".");
  }
  const tarvelo::win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  DWORD code = kNoGhostscript;
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.Get(), &code)) {
    return kNoGhostscript;
  }
  return static_cast<int>(code);
}
