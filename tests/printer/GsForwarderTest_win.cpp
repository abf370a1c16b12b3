// The installation's gswin32c.exe forwards to the newest Ghostscript registered on the machine.
// The tests register the argument recorder (tests/support/ghostscript) as installed Ghostscript
// versions in the test prefix's registry, so what arrives there is what real Ghostscript's C
// runtime would split from the forwarder's command line.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Programs.h"
#include "ProgramsPlatform.h"
#include "TestSupport.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const wchar_t* kRoot = L"SOFTWARE\\GPL Ghostscript";

fs::path Forwarder() {
  return detail::BinDir() / "gs" / "gs8.70" / "bin" / "gswin32c.exe";
}
fs::path Recorder() {
  return detail::BinDir().parent_path() / "tests" / "ghostscript" / "tarvelo_gs_recorder.exe";
}

void ClearRegistry() {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_ALL_ACCESS | view, &root) == 0) {
      RegDeleteTreeW(root, nullptr);
      RegCloseKey(root);
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRoot, view, 0);
    }
  }
}

// The registry is the prefix's, shared by every test that runs at the same time: the tests of
// this file take turns (a named mutex, which Wine shares across the prefix's processes) and leave
// no Ghostscript registered behind.
class GsForwarder : public testing::Test {
 protected:
  void SetUp() override {
    turn_ = CreateMutexW(nullptr, FALSE, L"tarvelo-test-gpl-ghostscript-registry");
    ASSERT_NE(turn_, nullptr);
    const DWORD wait = WaitForSingleObject(turn_, 120000);
    ASSERT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED);
    ClearRegistry();
  }
  void TearDown() override {
    ClearRegistry();
    if (turn_) {
      ReleaseMutex(turn_);
      CloseHandle(turn_);
    }
  }

  // Registers version in the registry view with its GS_DLL in a folder of its own; program names
  // the console program put beside it ("" for none). Returns that folder.
  fs::path Register(const std::wstring& version, REGSAM view, const std::wstring& program) {
    const fs::path dir = temp_.path() / (version + (view == KEY_WOW64_32KEY ? L"-32" : L"-64"));
    fs::create_directories(dir);
    if (!program.empty()) fs::copy_file(Recorder(), dir / program);
    const std::wstring key = std::wstring(kRoot) + L"\\" + version;
    const std::wstring dll = (dir / L"gsdll64.dll").wstring();
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                              nullptr, &k, nullptr),
              0);
    EXPECT_EQ(RegSetValueExW(k, L"GS_DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                             static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t))),
              0);
    RegCloseKey(k);
    return dir;
  }

  // Runs the forwarder with args; its exit code (nothing when it did not end in time).
  std::optional<int> Run(const std::vector<std::u16string>& args) {
    ChildProcess forwarder;
    if (!forwarder.Start(Forwarder(), args, {}, temp_.path())) return std::nullopt;
    return forwarder.WaitExit(60s);
  }

  static std::optional<std::vector<std::string>> Recorded(const fs::path& dir) {
    if (!fs::exists(dir / "arguments")) return std::nullopt;
    const std::string text = ReadFile(dir / "arguments");
    std::vector<std::string> args;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\0', at);
      args.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }

  TempDir temp_;
  HANDLE turn_ = nullptr;
};

TEST_F(GsForwarder, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
  const fs::path gs = Register(L"10.02.1", KEY_WOW64_64KEY, L"gswin64c.exe");
  // Each argument beside neighbours, so that one that swallows its closing quote shows.
  const std::vector<std::string> args = {
      "-q",
      "-sOutputFile=C:\\Users\\J\xC3\xB6rg\\Neuer Ordner\\100%% & Co.pdf",
      "C:\\Folder With Blanks\\",
      "next",
      "C:\\two trailing\\\\",
      "",
      "say \"hi\" twice",
      "a\\\"b",
      "\"",
      "\\\\server\\share\\",
      "%TEMP%",
      "tab\there  and two blanks",
      "-c",
      "save",
      "pop",
      "-f",
      "C:\\ProgramData\\tarvelo\\standard\\J\xC3\xB6rg\\2024 Brief.tmp",
  };
  std::vector<std::u16string> wide;
  for (const std::string& a : args) wide.push_back(FromUtf8(a));

  for (int code : {0, 1, 7, 255}) {
    SCOPED_TRACE(code);
    WriteFile(gs / "exit-code", std::to_string(code));
    fs::remove(gs / "arguments");
    EXPECT_EQ(Run(wide), code);
    EXPECT_EQ(Recorded(gs), args);
  }
}

TEST_F(GsForwarder, RunsTheNewestVersionOfBothRegistryViews) {
  // "10.0" is newer than "9.56.1" only when compared part by part; the newest of all has no
  // console program beside its DLL and does not count.
  const fs::path older = Register(L"9.56.1", KEY_WOW64_64KEY, L"gswin64c.exe");
  const fs::path newest = Register(L"10.0", KEY_WOW64_32KEY, L"gswin32c.exe");
  const fs::path broken = Register(L"10.5", KEY_WOW64_64KEY, L"");
  const fs::path oldest = Register(L"9.9", KEY_WOW64_32KEY, L"gswin32c.exe");
  EXPECT_EQ(Run({u"-v"}), 0);
  EXPECT_EQ(Recorded(newest), std::vector<std::string>{"-v"});
  EXPECT_FALSE(Recorded(older));
  EXPECT_FALSE(Recorded(oldest));
}

// Without a Ghostscript the converter's own message would only ask for write rights: the forwarder
// says first, in a box of its own, what is missing, and fails only once the user has read it.
TEST_F(GsForwarder, WithoutAnInstalledGhostscriptItSaysSoAndFails) {
  const std::string expected =
      "tarvelo\terror\tEs ist kein Ghostscript installiert. Bitte installieren Sie GPL "
      "Ghostscript und drucken Sie das Dokument danach erneut.\n";
  for (const bool keyLeftBehind : {false, true}) {
    SCOPED_TRACE(keyLeftBehind ? "uninstalled, the key left behind" : "never installed");
    if (keyLeftBehind) Register(L"10.02.1", KEY_WOW64_64KEY, L"");
    const fs::path boxLog = temp_.path() / (keyLeftBehind ? "boxes-left" : "boxes-none");
    ChildProcess forwarder;
    ASSERT_TRUE(forwarder.Start(Forwarder(), {u"-v"},
                                {{"TARVELO_BOX_LOG", ToUtf8(boxLog.u16string())}}, temp_.path()));
    // Still running while the box is open: the failure waits for the user.
    ASSERT_TRUE(ConfirmBox(forwarder, "tarvelo", 30s));
    const auto code = forwarder.WaitExit(30s);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_EQ(ReadFile(boxLog), expected);
  }
}

}  // namespace
}  // namespace tarvelo::test
