// The port monitor loaded and called as the spooler calls it, with ImpersonateSelf standing in for
// the spooler's impersonation of the printing user. Under Wine the test's own user is the only
// account, so "someone else's" folder is one whose owner is set to SYSTEM, and what Wine cannot
// show is left to a Windows machine: another account's tokens, real privilege checks, owners set
// to another account (so the folder of a second account of the same name, which is refused and
// left alone), links and junctions, the spooler holding and retrying a kept job (Wine's spooler
// runs the monitor inside the printing program and gives it no job id), SetPort's status and
// the Windows event log (Wine only traces it; the test build copies its entries to a file).
#include <windows.h>

#include <winspool.h>

// winsplp.h needs the types of winspool.h.
#include <winsplp.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "MonitorNames.h"
#include "Programs.h"
#include "TestSupport.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;
using printer::kInstallDirValue;
using printer::kPortName;

fs::path FromBuild(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return fs::path(FromUtf8("Z:" + path));
}

// Wine hands a monitor registry functions that only answer "not implemented".
LONG WINAPI NotImplementedQuery(HANDLE, LPCWSTR, PDWORD, PBYTE, PDWORD, HANDLE) {
  return ERROR_CALL_NOT_IMPLEMENTED;
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  std::wstring result = text;
  LocalFree(text);
  return result;
}

std::wstring OwnSidText() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  BYTE buffer[256];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
  CloseHandle(token);
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(ToUtf8(entry.path().filename().u16string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> PsFiles(const fs::path& dir) {
  std::vector<std::string> names = Names(dir);
  std::erase_if(names, [](const std::string& n) { return !n.ends_with(".ps"); });
  return names;
}

class PortMonitor : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(FromBuild(TARVELO_MONITOR_DLL).wstring().c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    auto init = reinterpret_cast<LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "InitializePrintMonitor2")));
    ASSERT_NE(init, nullptr);
    // The monitor's key: a private one per test, as the spooler hands over the real one.
    keyName_ = L"Software\\tarvelo-tests\\monitor-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(GetTickCount64());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    SetInstallDir(inst_.dir().wstring() + L"\\");
    reg_.cbSize = sizeof(reg_);
    reg_.fpQueryValue = NotImplementedQuery;
    MONITORINIT info{sizeof(MONITORINIT), nullptr, key_, &reg_, TRUE, nullptr};
    fns_ = init(&info, &monitor_);
    ASSERT_NE(fns_, nullptr);
    ASSERT_EQ(XcvData(SERVER_ACCESS_ADMINISTER, L"AddPort", kPortName), ERROR_SUCCESS);
    SetEnvironmentVariableW(L"TARVELO_MONITOR_EVENT_LOG", EventLogPath().wstring().c_str());
    // The spooler acts for the printing user while it calls a port.
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  }

  void TearDown() override {
    RevertToSelf();
    if (fns_ != nullptr) fns_->pfnShutdown(monitor_);
    if (key_ != nullptr) {
      RegCloseKey(key_);
      RegDeleteTreeW(HKEY_CURRENT_USER, keyName_.c_str());
      RegDeleteKeyW(HKEY_CURRENT_USER, keyName_.c_str());
    }
    if (module_ != nullptr) FreeLibrary(module_);
  }

  void SetInstallDir(const std::wstring& dir) {
    RegSetValueExW(key_, kInstallDirValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                   static_cast<DWORD>((dir.size() + 1) * sizeof(wchar_t)));
  }

  DWORD XcvData(ACCESS_MASK access, const wchar_t* command, const std::wstring& port) {
    HANDLE xcv = nullptr;
    if (!fns_->pfnXcvOpenPort(monitor_, L",XcvMonitor tarvelo", access, &xcv)) return 0xFFFFFFFF;
    DWORD needed = 0;
    const DWORD result = fns_->pfnXcvDataPort(
        xcv, command, reinterpret_cast<BYTE*>(const_cast<wchar_t*>(port.c_str())),
        static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)), nullptr, 0, &needed);
    fns_->pfnXcvClosePort(xcv);
    return result;
  }

  std::vector<std::wstring> EnumeratedPorts(DWORD level) {
    DWORD needed = 0;
    DWORD count = 0;
    fns_->pfnEnumPorts(monitor_, nullptr, level, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 64);
    EXPECT_TRUE(fns_->pfnEnumPorts(monitor_, nullptr, level, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), &needed, &count));
    std::vector<std::wstring> ports;
    const BYTE* structsEnd =
        buffer.data() + count * (level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W));
    for (DWORD i = 0; i < count; ++i) {
      const wchar_t* name = level == 1
                                ? reinterpret_cast<PORT_INFO_1W*>(buffer.data())[i].pName
                                : reinterpret_cast<PORT_INFO_2W*>(buffer.data())[i].pPortName;
      // The strings lie behind the structures, inside the buffer.
      EXPECT_GE(reinterpret_cast<const BYTE*>(name), structsEnd);
      EXPECT_LT(reinterpret_cast<const BYTE*>(name), buffer.data() + buffer.size());
      if (level == 2) {
        EXPECT_STREQ(reinterpret_cast<PORT_INFO_2W*>(buffer.data())[i].pMonitorName,
                     printer::kMonitorName);
      }
      ports.emplace_back(name);
    }
    return ports;
  }

  HANDLE OpenThePort() {
    HANDLE port = nullptr;
    EXPECT_TRUE(fns_->pfnOpenPort(monitor_, const_cast<wchar_t*>(kPortName), &port));
    return port;
  }

  BOOL StartDoc(HANDLE port, const std::wstring& title) {
    DOC_INFO_1W doc{const_cast<wchar_t*>(title.c_str()), nullptr, const_cast<wchar_t*>(L"RAW")};
    // As Wine's spooler calls it: no printer name, job id 0.
    return fns_->pfnStartDocPort(port, nullptr, 0, 1, reinterpret_cast<BYTE*>(&doc));
  }

  BOOL Write(HANDLE port, const std::string& data) {
    DWORD written = 0;
    const BOOL ok =
        fns_->pfnWritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                           static_cast<DWORD>(data.size()), &written);
    EXPECT_EQ(written, ok ? data.size() : 0u);
    return ok;
  }

  // One whole job; true when the monitor reports it written.
  bool Print(const std::wstring& title, const std::string& data) {
    HANDLE port = OpenThePort();
    bool ok = StartDoc(port, title) && Write(port, data);
    ok = fns_->pfnEndDocPort(port) && ok;
    fns_->pfnClosePort(port);
    return ok;
  }

  fs::path EventLogPath() const { return events_.path() / "events.log"; }
  // The event-log entries written since the last call, one per line ("error: ..." for a refusal,
  // "warning: ..." for a passing fault).
  std::vector<std::string> NewEvents() {
    std::vector<std::string> lines;
    if (!fs::exists(EventLogPath())) return lines;
    const std::string text = ReadFile(EventLogPath());
    fs::remove(EventLogPath());
    for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos;
         pos = end + 1) {
      lines.push_back(text.substr(pos, end - pos));
    }
    return lines;
  }

  fs::path SpoolDir() const { return inst_.spoolDir(); }
  fs::path NamespaceLevel() const { return SpoolDir().parent_path().parent_path(); }

  Installation inst_;
  TempDir events_;
  HMODULE module_ = nullptr;
  std::wstring keyName_;
  HKEY key_ = nullptr;
  MONITORREG reg_{};
  HANDLE monitor_ = nullptr;
  LPMONITOR2 fns_ = nullptr;
};

TEST_F(PortMonitor, JobLandsCompleteUnderItsNameInThePrivateFolderOfTheUser) {
  const std::string content = "%!PS-Adobe-3.0\n%%Title: Rechnung\nshowpage\n%%EOF\n";
  HANDLE port = OpenThePort();
  ASSERT_TRUE(StartDoc(port, L"Rechnung M\u00E4rz: 1/2"));
  ASSERT_TRUE(Write(port, content.substr(0, 10)));
  ASSERT_TRUE(Write(port, content.substr(10)));
  // Being written: nothing the converter would take.
  EXPECT_TRUE(PsFiles(SpoolDir()).empty());
  const std::vector<std::string> whileWriting = Names(SpoolDir());
  ASSERT_EQ(whileWriting.size(), 1u);
  EXPECT_FALSE(whileWriting[0].ends_with(".tmp"));
  EXPECT_NE(
      GetFileAttributesW((SpoolDir() / whileWriting[0]).wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN,
      0u);

  // The watcher listens for last-write changes only.
  HANDLE change = FindFirstChangeNotificationW(SpoolDir().wstring().c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(change, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(fns_->pfnEndDocPort(port));
  fns_->pfnClosePort(port);
  EXPECT_EQ(WaitForSingleObject(change, 10000), WAIT_OBJECT_0);
  FindCloseChangeNotification(change);

  const std::vector<std::string> jobs = Names(SpoolDir());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].substr(15), "Rechnung M\xC3\xA4rz_ 1_2.ps");
  // The job's data, then its document properties.
  EXPECT_TRUE(ReadFile(SpoolDir() / FromUtf8(jobs[0])).starts_with(content));

  // A second job of that title in the same second gets a prefix of its own.
  RevertToSelf();
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(Print(L"Rechnung M\u00E4rz: 1/2", "second"));
  const std::vector<std::string> both = PsFiles(SpoolDir());
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].substr(15), both[1].substr(15));

  // The user's folder: the user's own and private. (Wine keeps a folder's DACL as its Linux mode,
  // so whether the DACL is protected and lists SYSTEM and the administrators shows only on
  // Windows.)
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(SpoolDir().parent_path().wstring().c_str(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                  nullptr, &dacl, nullptr, &sd),
            ERROR_SUCCESS);
  EXPECT_EQ(SidText(owner), OwnSidText());
  ASSERT_NE(dacl, nullptr);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    const std::wstring sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
    EXPECT_NE(sid, L"S-1-1-0");       // Everyone
    EXPECT_NE(sid, L"S-1-5-32-545");  // Users
    EXPECT_NE(sid, L"S-1-5-11");      // Authenticated Users
  }
  LocalFree(sd);
}

TEST_F(PortMonitor, PortsChangeOnlyThroughAnAdministratorsHandle) {
  EXPECT_EQ(EnumeratedPorts(1), std::vector<std::wstring>{kPortName});
  EXPECT_EQ(EnumeratedPorts(2), std::vector<std::wstring>{kPortName});
  for (ACCESS_MASK access : {ACCESS_MASK{0}, ACCESS_MASK{SERVER_ACCESS_ENUMERATE}}) {
    SCOPED_TRACE(access);
    EXPECT_EQ(XcvData(access, L"AddPort", L"OTHER:"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(XcvData(access, L"DeletePort", kPortName), ERROR_ACCESS_DENIED);
    EXPECT_EQ(XcvData(access, L"MonitorUI", L""), ERROR_SUCCESS);
  }
  EXPECT_EQ(EnumeratedPorts(1), std::vector<std::wstring>{kPortName});

  EXPECT_EQ(XcvData(SERVER_ACCESS_ADMINISTER, L"AddPort", kPortName), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(XcvData(SERVER_ACCESS_ADMINISTER, L"AddPort", L"a\\b"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(XcvData(SERVER_ACCESS_ADMINISTER, L"Unknown", kPortName), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(XcvData(SERVER_ACCESS_ADMINISTER, L"DeletePort", kPortName), ERROR_SUCCESS);
  EXPECT_TRUE(EnumeratedPorts(1).empty());
  HANDLE port = nullptr;
  EXPECT_FALSE(fns_->pfnOpenPort(monitor_, const_cast<wchar_t*>(kPortName), &port));
}

TEST_F(PortMonitor, WriteFaultOfAPassingKindKeepsTheJobForTheSpoolersRetry) {
  // A full disk, as the monitor's fault switch for tests makes it: the piece is not kept, the job
  // is, and the same piece written again continues it.
  HANDLE port = OpenThePort();
  ASSERT_TRUE(StartDoc(port, L"Voll"));
  ASSERT_TRUE(Write(port, "%!PS\n"));
  SetEnvironmentVariableW(L"TARVELO_MONITOR_FAULT", L"write");
  EXPECT_FALSE(Write(port, "seite 1\n"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_FALSE(Write(port, "seite 1\n"));
  SetEnvironmentVariableW(L"TARVELO_MONITOR_FAULT", nullptr);
  const std::vector<std::string> events = NewEvents();
  ASSERT_EQ(events.size(), 1u);  // one entry for a series of retries
  EXPECT_TRUE(events[0].starts_with("warning: ")) << events[0];
  ASSERT_TRUE(Write(port, "seite 1\n"));
  ASSERT_TRUE(Write(port, "showpage\n"));
  ASSERT_TRUE(fns_->pfnEndDocPort(port));
  fns_->pfnClosePort(port);
  const std::vector<std::string> jobs = PsFiles(SpoolDir());
  ASSERT_EQ(jobs.size(), 1u);
  // The job's pages without a gap or a doubled piece, then its document properties.
  EXPECT_TRUE(ReadFile(SpoolDir() / FromUtf8(jobs[0])).starts_with("%!PS\nseite 1\nshowpage\n\n%"));
  fs::remove(SpoolDir() / FromUtf8(jobs[0]));

  // A spooler that goes on with other data after a failed piece would leave a gap: no job. One
  // that ends the job while a piece still waits gets no job either (Windows: it is sent again).
  for (bool other : {true, false}) {
    SCOPED_TRACE(other ? "other data after the failed piece" : "ended with a piece waiting");
    port = OpenThePort();
    ASSERT_TRUE(StartDoc(port, L"Luecke"));
    SetEnvironmentVariableW(L"TARVELO_MONITOR_FAULT", L"write");
    EXPECT_FALSE(Write(port, "%!PS\n"));
    SetEnvironmentVariableW(L"TARVELO_MONITOR_FAULT", nullptr);
    if (other) {
      EXPECT_FALSE(Write(port, "showpage\n"));
    }
    EXPECT_FALSE(fns_->pfnEndDocPort(port));
    fns_->pfnClosePort(port);
    EXPECT_EQ(Names(SpoolDir()), std::vector<std::string>{});
  }

  // The folder goes away while the job is written. (Windows refuses to move a folder while a file
  // in it is open; Wine moves it, and then cannot remove the open file under its old path.)
  port = OpenThePort();
  ASSERT_TRUE(StartDoc(port, L"Weg"));
  ASSERT_TRUE(Write(port, "%!PS\n"));
  const fs::path moved = NamespaceLevel() / "gone";
  ASSERT_TRUE(MoveFileW(SpoolDir().parent_path().wstring().c_str(), moved.wstring().c_str()))
      << GetLastError();
  EXPECT_FALSE(fns_->pfnEndDocPort(port));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  fns_->pfnClosePort(port);
  EXPECT_TRUE(PsFiles(moved).empty());
  EXPECT_FALSE(fs::exists(SpoolDir()));
}

TEST_F(PortMonitor, JobWithoutInstallationOrNamespaceFailsAndWritesNothing) {
  struct Case {
    const char* what;
    std::wstring installDir;
    std::string globalIni;
  } cases[] = {
      {"no installation folder", L"", "[settings]\r\nnamespace=x\r\n"},
      {"empty namespace", inst_.dir().wstring() + L"\\", "[settings]\r\nnamespace=\r\n"},
      {"namespace leaving its level", inst_.dir().wstring() + L"\\",
       "[settings]\r\nnamespace=..\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.installDir.empty()) {
      RegDeleteValueW(key_, kInstallDirValue);
    } else {
      SetInstallDir(c.installDir);
    }
    inst_.WriteGlobalIni(c.globalIni);
    HANDLE port = OpenThePort();
    EXPECT_FALSE(StartDoc(port, L"Nirgends"));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    BYTE byte = '%';
    EXPECT_FALSE(fns_->pfnWritePort(port, &byte, 1, &written));
    EXPECT_FALSE(fns_->pfnEndDocPort(port));
    fns_->pfnClosePort(port);
    EXPECT_FALSE(fs::exists(SpoolDir()));
    const std::vector<std::string> events = NewEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].starts_with("error: ")) << events[0];
  }
}

TEST_F(PortMonitor, LevelsAreNeverMadeByTheMonitor) {
  // The levels are the installation's. A missing one is being installed or repaired: the job is
  // kept for a later try. One that is no folder (or, on Windows, no folder of the administrators)
  // refuses the job and is left as it is.
  std::error_code ec;
  fs::remove_all(NamespaceLevel(), ec);
  HANDLE port = OpenThePort();
  EXPECT_FALSE(StartDoc(port, L"Spaeter"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fns_->pfnEndDocPort(port));
  fns_->pfnClosePort(port);
  EXPECT_FALSE(fs::exists(NamespaceLevel()));
  std::vector<std::string> events = NewEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].starts_with("warning: ")) << events[0];

  WriteFile(NamespaceLevel(), "not a folder");
  port = OpenThePort();
  EXPECT_FALSE(StartDoc(port, L"Nirgends"));
  EXPECT_FALSE(fns_->pfnEndDocPort(port));
  fns_->pfnClosePort(port);
  EXPECT_EQ(ReadFile(NamespaceLevel()), "not a folder");
  events = NewEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].starts_with("error: ")) << events[0];
  fs::remove(NamespaceLevel());
}

// A level whose DACL lets users do more than list is not the system's, whoever owns it: the job
// is refused and the level left alone. (Everyone: what Wine keeps of a DACL, as the folder's mode;
// it cannot show a level owned by another account.)
TEST_F(PortMonitor, LevelThatUsersMayChangeRefusesTheJob) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor,
      nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  const fs::path level = NamespaceLevel();
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(level.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(descriptor);
  EXPECT_FALSE(Print(L"Offen", "%!PS\n"));
  EXPECT_FALSE(fs::exists(SpoolDir()));
  const std::vector<std::string> events = NewEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].starts_with("error: ")) << events[0];
}

TEST_F(PortMonitor, EntryThatCannotBeMovedAsideYetKeepsTheJob) {
  // A file of the user's name held open by a program: a passing fault, not a refusal.
  const fs::path userDir = SpoolDir().parent_path();
  WriteFile(userDir, "not a folder");
  HANDLE holder = CreateFileW(userDir.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HANDLE port = OpenThePort();
  EXPECT_FALSE(StartDoc(port, L"Gesperrt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(fns_->pfnEndDocPort(port));
  std::vector<std::string> events = NewEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].starts_with("warning: ")) << events[0];
  CloseHandle(holder);
  // The spooler's next try.
  ASSERT_TRUE(StartDoc(port, L"Gesperrt"));
  ASSERT_TRUE(Write(port, "%!PS\n"));
  ASSERT_TRUE(fns_->pfnEndDocPort(port));
  fns_->pfnClosePort(port);
  EXPECT_EQ(PsFiles(SpoolDir()).size(), 1u);
  EXPECT_TRUE(NewEvents().empty());
}

TEST_F(PortMonitor, EmptyJobIsRefused) {
  HANDLE port = OpenThePort();
  ASSERT_TRUE(StartDoc(port, L"Leer"));
  EXPECT_FALSE(fns_->pfnEndDocPort(port));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  fns_->pfnClosePort(port);
  EXPECT_EQ(Names(SpoolDir()), std::vector<std::string>{});
  const std::vector<std::string> events = NewEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].starts_with("error: ")) << events[0];
}

// What the spooler names a job gives way to the document's name where it is a path or nothing.
TEST_F(PortMonitor, JobIsNamedForItsDocument) {
  const struct {
    std::wstring title;
    const char* name;  // after the prefix
  } cases[] = {
      {L"C:\\Briefe\\brief.rtf", "brief.ps"},
      {L"Preisliste 2.0", "Preisliste 2.0.pdf.ps"},
      {L"", "Dokument.ps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Print(c.title, "%!PS\n"));
    const std::vector<std::string> jobs = PsFiles(SpoolDir());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].substr(15), c.name);
    fs::remove(SpoolDir() / FromUtf8(jobs[0]));
  }
}

TEST_F(PortMonitor, LongTitleIsCutSoThatTheClaimedPathFitsThePathLimit) {
  struct Case {
    const char* what;
    std::wstring title;
    std::size_t unit;  // UTF-16 units of one character
  } cases[] = {
      {"plain letters", std::wstring(300, L'A'), 1},
      // Characters of two UTF-16 units: never cut in half.
      {"pairs",
       [] {
         std::wstring t;
         for (int i = 0; i < 150; ++i) t += L"\U0001F600";
         return t;
       }(),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Print(c.title, "%!PS\n"));
    const std::vector<std::string> jobs = PsFiles(SpoolDir());
    ASSERT_EQ(jobs.size(), 1u);
    const std::wstring path = (SpoolDir() / FromUtf8(jobs[0])).wstring();
    const std::size_t claimed = path.size() - 3 + 4;  // ".ps" becomes ".tmp"
    EXPECT_LE(claimed, 259u);
    const std::wstring title = fs::path(FromUtf8(jobs[0])).stem().wstring().substr(15);
    EXPECT_EQ(title, c.title.substr(0, title.size()));
    EXPECT_EQ(title.size() % c.unit, 0u);
    // Cut only as far as the path needs (four-byte characters meet the name's 255 bytes first).
    if (c.unit == 1) {
      EXPECT_EQ(claimed, 259u);
    }
    fs::remove(SpoolDir() / FromUtf8(jobs[0]));
  }
}

TEST_F(PortMonitor, ForeignOrLinkedEntryIsMovedAsideNeverWrittenInto) {
  const fs::path userDir = SpoolDir().parent_path();
  TempDir elsewhere;
  struct Case {
    const char* what;
    bool (*make)(const fs::path& entry, const fs::path& target);
  } cases[] = {
      {"a file",
       [](const fs::path& entry, const fs::path&) {
         WriteFile(entry, "not a folder");
         return true;
       }},
      {"a folder owned by SYSTEM",
       [](const fs::path& entry, const fs::path&) {
         PSECURITY_DESCRIPTOR sd = nullptr;
         if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;OICI;FA;;;WD)",
                                                                   SDDL_REVISION_1, &sd, nullptr)) {
           return false;
         }
         SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
         const bool made = CreateDirectoryW(entry.wstring().c_str(), &sa) != 0;
         LocalFree(sd);
         return made;
       }},
      {"a link to another folder",
       [](const fs::path& entry, const fs::path& target) {
         CreateSymbolicLinkW(
             entry.wstring().c_str(), target.wstring().c_str(),
             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
         // Wine 8 answers success without making a link.
         const DWORD attributes = GetFileAttributesW(entry.wstring().c_str());
         return attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(NamespaceLevel(), ec);
    fs::create_directories(NamespaceLevel());
    RevertToSelf();
    bool made = c.make(userDir, elsewhere.path());
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    if (made && std::string(c.what).find("SYSTEM") != std::string::npos) {
      PSID owner = nullptr;
      PSECURITY_DESCRIPTOR sd = nullptr;
      GetNamedSecurityInfoW(userDir.wstring().c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                            &owner, nullptr, nullptr, nullptr, &sd);
      // Wine gives every folder of the Linux user that user's SID as its owner.
      if (owner == nullptr || SidText(owner) != L"S-1-5-18") made = false;
      LocalFree(sd);
    }
    if (!made) {
      // Wine cannot make this kind of entry; only Windows shows this case.
      std::cout << "[   NOTE   ] " << c.what << ": not made here (" << GetLastError() << ")\n";
      continue;
    }
    ASSERT_TRUE(Print(L"Brief", "job"));
    EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{});
    // The entry moved aside beside the fresh folder, which holds the job.
    const std::string user = ToUtf8(userDir.filename().u16string());
    const std::vector<std::string> level = Names(NamespaceLevel());
    ASSERT_EQ(level.size(), 2u);
    EXPECT_TRUE(level[0].starts_with("." + user + ".moved-")) << level[0];
    EXPECT_EQ(level[1], user);
    ASSERT_EQ(PsFiles(SpoolDir()).size(), 1u);
    const fs::path aside = NamespaceLevel() / FromUtf8(level[0]);
    if (fs::is_directory(fs::symlink_status(aside))) {
      EXPECT_TRUE(PsFiles(aside).empty());
    }
  }
}

}  // namespace
}  // namespace tarvelo::test
