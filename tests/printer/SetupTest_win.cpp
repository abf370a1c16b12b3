// The setup program in the tests' Wine prefix, with Wine's PostScript driver: install and
// uninstall, each twice, and in between a raw job and a GDI page printed through Wine's spooler.
// Wine runs the monitor inside the printing program (this test), synchronously in EndDocPrinter.
// Its folder steps (spool levels, installation folder) and ending the installation's programs
// are run here too. Wine cannot show: owners set to the administrators or taken from another
// account, DACLs being enforced or protected (it keeps a folder's DACL as its Linux mode),
// junctions and links in place of a level, other users' processes.
#include <windows.h>

#include <aclapi.h>
#include <lm.h>
#include <sddl.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "DocumentProperties.h"
#include "MonitorNames.h"
#include "Programs.h"
#include "TestSupport.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;
using namespace tarvelo::printer;

fs::path FromBuild(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return fs::path(FromUtf8("Z:" + path));
}

fs::path SystemDll() {
  wchar_t dir[MAX_PATH];
  GetSystemDirectoryW(dir, MAX_PATH);
  return fs::path(dir) / kMonitorDll;
}

struct SetupRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string err;  // UTF-8
};

// tarvelosetup.exe with args, its stderr caught in a file.
SetupRun RunSetup(const std::wstring& args) {
  TempDir temp;
  const fs::path errFile = temp.path() / "stderr.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE err = CreateFileW(errFile.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdError = err;
  si.hStdOutput = err;
  std::wstring commandLine = L"\"" + FromBuild(TARVELO_SETUP_PROGRAM).wstring() + L"\" " + args;
  PROCESS_INFORMATION pi{};
  SetupRun run;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 120000);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(err);
  run.err = ReadFile(errFile);
  return run;
}

// Gives path the DACL of sddl (as the system would keep it), or fails the test.
void SetSecurity(const fs::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  const DWORD result =
      SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  ASSERT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS));
}

std::wstring Quoted(const fs::path& path) {
  return L"\"" + path.wstring() + L"\"";
}

bool MonitorRegistered() {
  DWORD needed = 0;
  DWORD count = 0;
  EnumMonitorsW(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 16);
  if (!EnumMonitorsW(nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                     &count)) {
    return false;
  }
  const auto* monitors = reinterpret_cast<const MONITOR_INFO_1W*>(buffer.data());
  return std::any_of(monitors, monitors + count,
                     [](const MONITOR_INFO_1W& m) { return wcscmp(m.pName, kMonitorName) == 0; });
}

std::wstring InstallDirValue() {
  wchar_t value[MAX_PATH] = L"";
  DWORD bytes = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kMonitorKey, kInstallDirValue, RRF_RT_REG_SZ, nullptr, value,
                   &bytes) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// The text Event Viewer shows for the monitor's entry with this id and string: the id's message
// in the message file registered for the event source (empty when there is none).
std::wstring EventText(DWORD id, const wchar_t* inserted) {
  wchar_t file[MAX_PATH] = L"";
  DWORD bytes = sizeof(file);
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kEventSourceKey, L"EventMessageFile",
                   RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, file, &bytes) != ERROR_SUCCESS ||
      type != REG_EXPAND_SZ) {
    return {};
  }
  wchar_t path[MAX_PATH] = L"";
  ExpandEnvironmentStringsW(file, path, MAX_PATH);
  HMODULE messages =
      LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!messages) return {};
  wchar_t* text = nullptr;
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(inserted)};
  FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      messages, id, 0, reinterpret_cast<wchar_t*>(&text), 0,
      reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  std::wstring result = text ? text : L"";
  LocalFree(text);
  FreeLibrary(messages);
  return result;
}

bool PrintRaw(const std::wstring& title, const std::string& data) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &printer, nullptr)) return false;
  DOC_INFO_1W doc{const_cast<wchar_t*>(title.c_str()), nullptr, const_cast<wchar_t*>(L"RAW")};
  bool ok = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) != 0;
  DWORD written = 0;
  ok = ok && StartPagePrinter(printer) &&
       WritePrinter(printer, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()),
                    &written) &&
       EndPagePrinter(printer);
  ok = EndDocPrinter(printer) && ok;
  ClosePrinter(printer);
  return ok;
}

// One page with "Hallo" printed through GDI to the printer as a document of that name.
void PrintGdiPage(const std::wstring& docName) {
  HDC dc = CreateDCW(L"WINSPOOL", kPrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW docInfo{sizeof(docInfo), docName.c_str(), nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &docInfo), 0);
  ASSERT_GT(StartPage(dc), 0);
  TextOutW(dc, 100, 100, L"Hallo", 5);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// The jobs in the spool folder.
std::vector<fs::path> Jobs(const fs::path& spool) {
  std::vector<fs::path> jobs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(spool, ec)) jobs.push_back(entry.path());
  return jobs;
}

// The account's full name where it has one, else the log-on name.
std::string ExpectedAuthor() {
  wchar_t name[256];
  DWORD chars = 256;
  if (!GetUserNameW(name, &chars)) return {};
  std::wstring author(name);
  LPBYTE buffer = nullptr;
  if (NetUserGetInfo(nullptr, name, 10, &buffer) == NERR_Success && buffer) {
    const wchar_t* full = reinterpret_cast<const USER_INFO_10*>(buffer)->usri10_full_name;
    if (full != nullptr && *full != L'\0') author = full;
  }
  if (buffer) NetApiBufferFree(buffer);
  return ToUtf8(std::u16string(author.begin(), author.end()));
}

class SetupProgram : public testing::Test {
 protected:
  void TearDown() override {
    RunSetup(L"uninstall");
    DeleteFileW(SystemDll().wstring().c_str());
  }
  Installation inst_;
};

TEST_F(SetupProgram, InstallsPrintsAndUninstallsRepeatably) {
  const std::wstring install = L"install --driver \"Wine PostScript Driver\" --install-dir \"" +
                               inst_.dir().wstring() + L"\"";
  // The installer puts the monitor into the system folder first.
  DeleteFileW(SystemDll().wstring().c_str());
  const SetupRun missing = RunSetup(install);
  EXPECT_EQ(missing.exitCode, 1u);
  EXPECT_NE(missing.err.find("fehlt im Systemordner"), std::string::npos) << missing.err;
  const SetupRun usage = RunSetup(L"einrichten");
  EXPECT_EQ(usage.exitCode, 2u);
  EXPECT_NE(usage.err.find("Aufruf: tarvelosetup"), std::string::npos) << usage.err;

  ASSERT_TRUE(CopyFileW(FromBuild(TARVELO_MONITOR_DLL).wstring().c_str(),
                        SystemDll().wstring().c_str(), FALSE));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const SetupRun run = RunSetup(install);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    if (round == 0) {
      // Someone moved the printer to another port; the next install puts it back.
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE moved = nullptr;
      ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &moved, &all));
      DWORD size = 0;
      GetPrinterW(moved, 2, nullptr, 0, &size);
      std::vector<BYTE> info(size);
      ASSERT_TRUE(GetPrinterW(moved, 2, info.data(), size, &size));
      reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName = const_cast<wchar_t*>(L"FILE:");
      EXPECT_TRUE(SetPrinterW(moved, 2, info.data(), 0)) << GetLastError();
      ASSERT_TRUE(GetPrinterW(moved, 2, info.data(), size, &size));
      EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName, L"FILE:");
      ClosePrinter(moved);
    }
  }
  EXPECT_TRUE(MonitorRegistered());
  EXPECT_EQ(InstallDirValue(), inst_.dir().wstring() + L"\\");
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
  ClosePrinter(printer);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_STREQ(info->pPortName, kPortName);
  EXPECT_STREQ(info->pDriverName, L"Wine PostScript Driver");
  EXPECT_EQ(info->Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
  // Event Viewer finds the monitor's German texts, whatever the system's language.
  EXPECT_EQ(EventText(kEventRefused, L"Der Grund."),
            L"Der Druckauftrag wurde abgelehnt und gel\u00F6scht.\r\nDer Grund.\r\n");
  EXPECT_EQ(EventText(kEventWaiting, L"Die Ursache."),
            L"Der Druckauftrag wird zur\u00FCckgehalten.\r\nDie Ursache.\r\n");

  // The spooler hands the port change to the monitor with the access the caller was granted.
  std::wstring xcvName = std::wstring(L",XcvMonitor ") + kMonitorName;
  PRINTER_DEFAULTSW enumerateOnly{nullptr, nullptr, SERVER_ACCESS_ENUMERATE};
  HANDLE xcv = nullptr;
  ASSERT_TRUE(OpenPrinterW(xcvName.data(), &xcv, &enumerateOnly));
  const std::wstring other = L"OTHER:";
  DWORD outNeeded = 0;
  DWORD status = 0;
  EXPECT_TRUE(XcvDataW(
      xcv, L"AddPort", reinterpret_cast<BYTE*>(const_cast<wchar_t*>(other.c_str())),
      static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)), nullptr, 0, &outNeeded, &status));
  EXPECT_EQ(status, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ClosePrinter(xcv);

  // Through the spooler into this user's spool folder of the installation's namespace.
  const std::string data = "%!PS-Adobe-3.0\nshowpage\n";
  ASSERT_TRUE(PrintRaw(L"\u00DCber den Spooler", data)) << GetLastError();
  std::vector<fs::path> jobs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(inst_.spoolDir(), ec)) {
    jobs.push_back(entry.path());
  }
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(ToUtf8(jobs[0].filename().u16string()).substr(15),
            "\xC3\x9C"
            "ber den Spooler.ps");
  EXPECT_TRUE(ReadFile(jobs[0]).starts_with(data));

  // A page printed through GDI: the driver's PostScript arrives (the driver's description is the
  // setup program's own under Wine).
  ASSERT_TRUE(fs::remove(jobs[0]));
  ASSERT_NO_FATAL_FAILURE(PrintGdiPage(L"Seite"));
  jobs.clear();
  for (const auto& entry : fs::directory_iterator(inst_.spoolDir(), ec)) {
    jobs.push_back(entry.path());
  }
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(ToUtf8(jobs[0].filename().u16string()).substr(15), "Seite.ps");
  const std::string page = ReadFile(jobs[0]);
  EXPECT_TRUE(page.starts_with("%!PS-Adobe")) << page.substr(0, 80);
  EXPECT_NE(page.find("showpage"), std::string::npos);
  EXPECT_NE(page.find("/PageSize[595 842]"), std::string::npos);  // A4

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const SetupRun run = RunSetup(L"uninstall");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
  }
  EXPECT_FALSE(OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &printer, nullptr));
  EXPECT_FALSE(MonitorRegistered());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// A GDI program's document name reaches the converter's PDF as its Title in Unicode (the driver
// writes it into the PostScript in the ANSI code page), the user's name as its Author.
TEST_F(SetupProgram, DocumentNameOfAGdiJobBecomesThePdfsTitle) {
  ASSERT_TRUE(CopyFileW(FromBuild(TARVELO_MONITOR_DLL).wstring().c_str(),
                        SystemDll().wstring().c_str(), FALSE));
  const SetupRun run = RunSetup(L"install --driver \"Wine PostScript Driver\" --install-dir \"" +
                                inst_.dir().wstring() + L"\"");
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const std::string author = ExpectedAuthor();
  ASSERT_FALSE(author.empty());
  for (const std::string& title : TitlesToKeep()) {
    SCOPED_TRACE(title);
    const std::u16string title16 = FromUtf8(title);
    const std::wstring docName(title16.begin(), title16.end());
    ASSERT_NO_FATAL_FAILURE(PrintGdiPage(docName));
    const std::vector<fs::path> jobs = Jobs(inst_.spoolDir());
    ASSERT_EQ(jobs.size(), 1u);
    const auto properties = ConvertedProperties(jobs[0]);
    fs::remove(jobs[0]);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->title, title);
    EXPECT_EQ(properties->author, author);
  }
}

// A level is kept only where it is the system's already; anything else goes aside and a fresh one
// is made, never taken over. Wine cannot show a level owned by another account (it has one): a
// folder made by the test is the installing account's, as one made by an earlier setup run.
TEST(SetupFolders, SpoolLevelsAreMadeAndTakenOverNeverFollowingWhatIsInTheirPlace) {
  Installation inst;
  const fs::path nsLevel = inst.spoolDir().parent_path().parent_path();
  const std::wstring levels = L"levels --install-dir " + Quoted(inst.dir());
  std::error_code ec;
  HANDLE held = INVALID_HANDLE_VALUE;
  const auto holdForWriting = [&](const fs::path& level, DWORD share) {
    fs::create_directories(level);
    held = CreateFileW(level.c_str(), FILE_ADD_FILE, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool movedAside;
  } cases[] = {
      {"missing", [](const fs::path&) {}, false},
      {"a file", [](const fs::path& level) { WriteFile(level, "not a folder"); }, true},
      {"a folder of the installing account's with a user's folder in it",
       [](const fs::path& level) {
         fs::create_directories(level / "jemand");
         WriteFile(level / "jemand" / "job.ps", "%!PS\n");
       },
       false},
      // Everyone: what Wine keeps of a DACL (it maps it to the folder's mode).
      {"a folder in which users may do more than list",
       [](const fs::path& level) {
         fs::create_directories(level / "jemand");
         WriteFile(level / "jemand" / "job.ps", "%!PS\n");
         SetSecurity(level, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)");
       },
       true},
      {"a folder someone holds open to add to it",
       [&](const fs::path& level) {
         holdForWriting(level, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(nsLevel, ec);
    c.make(nsLevel);
    for (int round = 0; round < 2; ++round) {
      const SetupRun run = RunSetup(levels);
      ASSERT_EQ(run.exitCode, 0u) << run.err;
      EXPECT_EQ(run.err, "");
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(nsLevel)));
    std::vector<fs::path> beside;
    // The level's moved-aside name (spool::MovedAsideName) without its time and count.
    std::string movedPrefix = ".";
    movedPrefix += ToUtf8(nsLevel.filename().u16string());
    movedPrefix += ".moved-";
    for (const auto& entry : fs::directory_iterator(nsLevel.parent_path())) {
      const std::string name = ToUtf8(entry.path().filename().u16string());
      if (name.starts_with(movedPrefix)) {
        beside.push_back(entry.path());
      }
    }
    ASSERT_EQ(beside.size(), c.movedAside ? 1u : 0u);
    if (std::string(c.what) == "a file") {
      EXPECT_EQ(ReadFile(beside[0]), "not a folder");
    }
    // What users had in a level that went aside goes with it, untouched.
    const fs::path job = (c.movedAside ? beside[0] : nsLevel) / "jemand" / "job.ps";
    if (std::string(c.what).find("user") != std::string::npos) {
      EXPECT_EQ(ReadFile(job), "%!PS\n");
    }
    if (c.movedAside) {
      EXPECT_FALSE(fs::exists(nsLevel / "jemand"));
    }
    for (const fs::path& p : beside) fs::remove_all(p, ec);
  }

  // Held open by someone who lets nobody move it: the setup stops, the level left as it is.
  fs::remove_all(nsLevel, ec);
  holdForWriting(nsLevel, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const SetupRun refused = RunSetup(levels);
  CloseHandle(held);
  EXPECT_EQ(refused.exitCode, 1u);
  EXPECT_NE(refused.err.find("offen gehalten"), std::string::npos) << refused.err;
  ASSERT_EQ(RunSetup(levels).exitCode, 0u);
  fs::create_directories(nsLevel / "jemand");
  WriteFile(nsLevel / "jemand" / "job.ps", "%!PS\n");

  // Removed only while empty: users' folders stay.
  ASSERT_EQ(RunSetup(L"remove-levels --install-dir " + Quoted(inst.dir())).exitCode, 0u);
  EXPECT_TRUE(fs::exists(nsLevel / "jemand" / "job.ps"));
  fs::remove_all(nsLevel / "jemand");
  ASSERT_EQ(RunSetup(L"remove-levels --install-dir " + Quoted(inst.dir())).exitCode, 0u);
  EXPECT_FALSE(fs::exists(nsLevel));

  // A namespace that would lead out of the spool tree names no folder at all: nothing is made or
  // removed (the empty level above stays).
  fs::create_directories(nsLevel.parent_path());
  for (const std::string ns : {"..", "a\\b", ""}) {
    SCOPED_TRACE(ns);
    inst.WriteGlobalIni("[settings]\r\nnamespace=" + ns + "\r\n");
    for (const wchar_t* step : {L"levels", L"remove-levels"}) {
      const SetupRun run = RunSetup(std::wstring(step) + L" --install-dir " + Quoted(inst.dir()));
      EXPECT_EQ(run.exitCode, 1u);
      EXPECT_NE(run.err.find("ist ungültig"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::exists(nsLevel.parent_path()));
    EXPECT_FALSE(fs::exists(nsLevel.parent_path() / "a"));
  }
}

// The folder is changed only where it holds an installation's files and nothing else, at every
// depth: no permissions given, nothing removed. Wine cannot show the owner and DACL themselves;
// what it shows is the refusal and that the folder's contents stay as they were.
TEST(SetupFolders, InstallationFolderIsMadeOursOnlyWhenItHoldsNothingElse) {
  TempDir temp;
  const fs::path dir = temp.path() / "C tarvelo";
  const std::wstring protect = L"protect-folder --install-dir " + Quoted(dir);
  SetupRun run = RunSetup(protect);  // made when missing
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  ASSERT_TRUE(fs::is_directory(dir));
  fs::create_directories(dir / "res");
  fs::create_directories(dir / "gs" / "gs8.70" / "bin");
  WriteFile(dir / "res" / "global.ini", "[settings]\r\nnamespace=x\r\n");
  WriteFile(dir / "tarvelo.exe", "program");
  WriteFile(dir / "gs" / "gs8.70" / "bin" / "gswin32c.exe", "forwarder");
  run = RunSetup(protect);
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(ReadFile(dir / "tarvelo.exe"), "program");

  // Someone else's folder (a drive, a shared folder), or one prepared with a file for the
  // installer's programs to load, keeps its permissions and everything in it.
  for (const fs::path& planted : {fs::path("fremd.txt"), fs::path("res") / "x",
                                  fs::path("gs") / "gs8.70" / "bin" / "version.dll"}) {
    SCOPED_TRACE(planted.string());
    WriteFile(dir / planted, "not ours");
    run = RunSetup(protect);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("fremde Dateien"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / planted), "not ours");
    fs::remove(dir / planted);
  }
  // A folder where a file belongs, and one of ours that someone holds open to change it later.
  fs::create_directory(dir / "tarvelohelper.exe");
  run = RunSetup(protect);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("fremde Dateien"), std::string::npos) << run.err;
  fs::remove(dir / "tarvelohelper.exe");
  HANDLE held = CreateFileW((dir / "tarvelo.exe").c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  run = RunSetup(protect);
  CloseHandle(held);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("offen gehalten"), std::string::npos) << run.err;
  EXPECT_EQ(RunSetup(protect).exitCode, 0u);
}

// The installer runs nothing from the installation folder that is not what it built: each file
// is checked against its SHA-256 while nobody can write it, and the watcher is started only so.
TEST(SetupFolders, InstalledFilesAreCheckedAgainstTheBuildBeforeAnythingRuns) {
  Installation inst;
  const fs::path file = inst.dir() / "res" / "probe.bin";
  WriteFile(file, "as built");
  const std::wstring check =
      L"check-files --install-dir " + Quoted(inst.dir()) +
      L" --sha256 res\\probe.bin=3042e26db56d69cdfbbdaa8b841b5474dc7ff9fa048f8946fa63b31ec21ec8e3";
  SetupRun run = RunSetup(check);
  EXPECT_EQ(run.exitCode, 0u) << run.err;

  WriteFile(file, "planted");
  run = RunSetup(check);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("nicht die Datei dieser Installation"), std::string::npos) << run.err;

  // As built, but held open by someone who could change it after the check.
  WriteFile(file, "as built");
  HANDLE held = CreateFileW(file.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  run = RunSetup(check);
  CloseHandle(held);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("offen"), std::string::npos) << run.err;

  fs::remove(file);
  EXPECT_EQ(RunSetup(check).exitCode, 1u);

  // A watcher that is not the one built is not started (the check comes before the start).
  run = RunSetup(L"start-watcher --install-dir " + Quoted(inst.dir()) +
                 L" --sha256 tarvelohelper.exe=00");
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("nicht die Datei dieser Installation"), std::string::npos) << run.err;
}

TEST(SetupPrograms, WhatRunsFromTheInstallationFolderIsEnded) {
  Installation inst;
  Installation other("other");
  // A copy of its own: Wine names every process of a hard-linked program by its first link.
  fs::remove(other.watcher());
  fs::copy_file(inst.watcher(), other.watcher());
  ChildProcess inside;
  ChildProcess outside;
  ASSERT_TRUE(inside.Start(inst.watcher(), {}, inst.env(), inst.dir()));
  ASSERT_TRUE(outside.Start(other.watcher(), {}, other.env(), other.dir()));
  ASSERT_TRUE(
      PollUntil([&] { return inside.Running() && outside.Running(); }, std::chrono::seconds(10)));
  const SetupRun run = RunSetup(L"end-programs --install-dir " + Quoted(inst.dir()));
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_TRUE(inside.WaitExit(std::chrono::seconds(10)).has_value());
  EXPECT_TRUE(outside.Running());
}

TEST(SetupPrograms, WatcherStartsWithTheDesktopUsersOrdinaryTokenOrWaitsForTheLogOn) {
  // Which of the two depends on the desktop's shell: an elevated one (user account control off,
  // the built-in administrator) or none gives no ordinary token, and nothing is started.
  Installation inst;
  const SetupRun run = RunSetup(L"start-watcher --install-dir " + Quoted(inst.dir()));
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.exitCode << " " << run.err;
  if (run.exitCode == 3) {
    std::cout << "[   NOTE   ] no ordinary token of a desktop shell here: left to the log-on\n";
    return;
  }
  // The watcher it started makes its folder (a test installation lets it) and keeps running.
  EXPECT_TRUE(PollUntil([&] { return fs::exists(inst.spoolDir()); }, std::chrono::seconds(30)));
  WriteFile(inst.res() / "stop.txt", "");
}

}  // namespace
}  // namespace tarvelo::test
