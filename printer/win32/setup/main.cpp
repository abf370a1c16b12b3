// tarvelosetup install|uninstall|levels|remove-levels|protect-folder|end-programs|start-watcher|
//   check-files [--driver NAME] [--install-dir DIR] [--sha256 FILE=HEX ...]
// install/uninstall: the port monitor (which must lie in the system folder already), its port,
// its event-log source and the printer "tarvelo". levels/remove-levels: the spool levels of the
// installation's namespace. protect-folder: the installation folder's own DACL. end-programs:
// ends what still runs from the installation folder. start-watcher: the installation's watcher
// for the user at this desktop, unelevated (exit code 3: left to the next log-on); with --sha256
// for it, only the watcher as the installer built it. check-files: each file given by --sha256
// (below the installation folder) is the one the installer built, and nobody holds it open to
// write it.
// Shows no window; a failure is a German line on stderr and exit code 1 (2: a wrong command line).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "FileCheck.h"
#include "Folders.h"
#include "Session.h"
#include "Steps.h"

namespace {

using namespace tarvelo::printer::setup;

constexpr wchar_t kDefaultDriver[] = L"Microsoft PS Class Driver";
constexpr int kLeftToLogOn = 3;

void WriteError(const std::wstring& text) {
  const std::wstring line = L"tarvelosetup: " + text + L"\n";
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// The folder of this program, ending in "\".
std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD chars = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (chars < path.size()) {
      path.resize(chars);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring FullFolder(const std::wstring& dir) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD chars =
      GetFullPathNameW(dir.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (chars >= full.size()) {
    full.resize(chars);
    chars = GetFullPathNameW(dir.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(chars);
  if (!full.empty() && full.back() != L'\\') full += L'\\';
  return full;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring usage =
      L"Aufruf: tarvelosetup install|uninstall|levels|remove-levels|protect-folder|end-programs|"
      L"start-watcher|check-files [--driver NAME] [--install-dir ORDNER] [--sha256 DATEI=WERT ...]";
  if (argc < 2) {
    WriteError(usage);
    return 2;
  }
  const std::wstring action = argv[1];
  std::wstring driver = kDefaultDriver;
  std::wstring installDir = OwnFolder();
  ExpectedFiles expected;
  for (int i = 2; i < argc; ++i) {
    const std::wstring option = argv[i];
    if ((option == L"--driver" || option == L"--install-dir") && i + 1 < argc &&
        *argv[i + 1] != L'\0') {
      (option == L"--driver" ? driver : installDir) = argv[++i];
    } else if (option == L"--sha256" && i + 1 < argc &&
               !ParseExpectedFile(argv[i + 1]).first.empty()) {
      expected.push_back(ParseExpectedFile(argv[++i]));
    } else {
      WriteError(L"Unbekannte Angabe \"" + option + L"\". " + usage);
      return 2;
    }
  }
  const std::wstring folder = FullFolder(installDir);
  try {
    if (action == L"install") {
      RegisterMonitor(folder);
      RegisterEventSource();
      AddTarveloPort();
      InstallDriver(driver);
      AddTarveloPrinter(driver);
    } else if (action == L"uninstall") {
      RemoveTarveloPrinter();
      RemoveTarveloPort();
      UnregisterMonitor();
      UnregisterEventSource();
    } else if (action == L"levels") {
      MakeSpoolLevels(folder);
    } else if (action == L"remove-levels") {
      RemoveSpoolLevels(folder);
    } else if (action == L"protect-folder") {
      ProtectInstallFolder(folder);
    } else if (action == L"end-programs") {
      EndInstalledPrograms(folder);
    } else if (action == L"start-watcher") {
      const std::wstring watcher = folder + L"tarvelohelper.exe";
      std::optional<CheckedFile> checked;
      for (const auto& [name, sha256] : expected) {
        // Held until it runs: what starts is what was checked.
        if (CompareStringOrdinal(name.c_str(), -1, L"tarvelohelper.exe", -1, TRUE) == CSTR_EQUAL) {
          checked.emplace(watcher, sha256);
        }
      }
      if (!StartAsDesktopUser(watcher)) return kLeftToLogOn;
    } else if (action == L"check-files") {
      CheckInstalledFiles(folder, expected);
    } else {
      WriteError(usage);
      return 2;
    }
  } catch (const SetupError& e) {
    WriteError(e.message());
    return 1;
  }
  return 0;
}
