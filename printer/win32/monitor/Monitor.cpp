// The port monitor: the spooler's entry points. Each job goes into the printing user's spool
// folder of the installation named in the monitor's registry key. The monitor starts no process
// and shows nothing.
#include <windows.h>

#include <winspool.h>

// winsplp.h needs the types of winspool.h.
#include <winsplp.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "EventLog.h"
#include "JobFile.h"
#include "JobProperties.h"
#include "JobUser.h"
#include "MonitorNames.h"
#include "MonitorRegistry.h"
#include "SpoolFolder.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo::printer {
namespace {

struct Monitor {
  explicit Monitor(PMONITORINIT init)
      : registry(init->hckRegistryRoot, init->pMonitorReg, init->hSpooler) {}
  MonitorRegistry registry;
};

struct Port {
  Port(Monitor* owner, std::wstring portName) : monitor(owner), name(std::move(portName)) {}
  Monitor* monitor;
  std::wstring name;
  HANDLE printer = nullptr;  // for reporting the job's end to the spooler
  DWORD jobId = 0;
  std::u16string title;
  std::unique_ptr<JobFile> file;
  bool failed = false;
  JobProperties properties;
  // A piece whose write failed for a passing reason: the spooler tries it again, and only that
  // piece may follow, or the job would have a gap.
  std::vector<BYTE> retryPiece;
  bool retryPending = false;
  bool statusShown = false;  // the port shows a passing fault
};

struct Xcv {
  Monitor* monitor;
  ACCESS_MASK access;
};

std::u16string U16(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

// A port name as the spooler and the registry take it.
bool IsPortName(const std::wstring& name) {
  return !name.empty() && name.size() < 64 && name.find(L'\\') == std::wstring::npos &&
         name.find(L'/') == std::wstring::npos;
}

// The name in an Xcv request: UTF-16 text, NUL-terminated within its bytes or filling them.
std::optional<std::wstring> RequestText(const BYTE* data, DWORD bytes) {
  if (data == nullptr || bytes < sizeof(wchar_t)) return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const std::size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

// Fails the call with error; the spooler reads it with GetLastError.
BOOL Fail(DWORD error) {
  SetLastError(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
  return FALSE;
}

enum class JobEnd { Written, Refused, Retry, Leave };

// Tells the spooler what became of the job, where it gave one: written or refused, it leaves the
// queue; a job hit by a passing fault is sent again from its start (Retry) or left to the
// spooler, which keeps it with the port's error status (Leave).
void ReportJobEnd(Port& port, JobEnd end) {
  if (port.printer == nullptr) return;
  switch (end) {
    case JobEnd::Written:
      SetJobW(port.printer, port.jobId, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
      break;
    case JobEnd::Refused:
      SetJobW(port.printer, port.jobId, 0, nullptr, JOB_CONTROL_DELETE);
      break;
    case JobEnd::Retry:
      SetJobW(port.printer, port.jobId, 0, nullptr, JOB_CONTROL_RESTART);
      break;
    case JobEnd::Leave:
      break;
  }
  ClosePrinter(port.printer);
  port.printer = nullptr;
}

std::wstring ErrorText(DWORD error) {
  const std::error_code code(static_cast<int>(error), std::system_category());
  return win::Wide(tarvelo::NumberedErrorText(code));
}

// The job's status text, shown in the printer's queue; nullptr clears it. Only where the spooler
// gave a job (Wine gives none).
void SetJobStatus(Port& port, const wchar_t* text) {
  if (port.printer == nullptr) return;
  DWORD needed = 0;
  GetJobW(port.printer, port.jobId, 1, nullptr, 0, &needed);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(port.printer, port.jobId, 1, buffer.data(), needed, &needed)) return;
  auto* job = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  job->pStatus = const_cast<wchar_t*>(text);
  job->Status =
      text != nullptr ? (job->Status | JOB_STATUS_ERROR) : (job->Status & ~JOB_STATUS_ERROR);
  job->Position = JOB_POSITION_UNSPECIFIED;
  SetJobW(port.printer, port.jobId, 1, buffer.data(), 0);
}

// A passing fault shows in the job's status, as a printer out of paper does, and the spooler
// holds the job; the first one of a series also goes to the event log.
void ShowPassingFault(Port& port, DWORD error) {
  const std::wstring text = L"tarvelo kann den Auftrag gerade nicht ablegen (" + ErrorText(error) +
                            L"); er wird erneut versucht.";
  if (!port.statusShown) LogPassingFault(text);
  SetJobStatus(port, text.c_str());
  port.statusShown = true;
}

void ClearPassingFault(Port& port) {
  if (!port.statusShown) return;
  SetJobStatus(port, nullptr);
  port.statusShown = false;
}

BOOL Refuse(Port& port, const JobOutcome& outcome) {
  LogRefusal(outcome.reason);
  if (port.file) port.file->Discard();
  port.file.reset();
  port.failed = true;
  ReportJobEnd(port, JobEnd::Refused);
  return Fail(outcome.error);
}

BOOL WINAPI EnumPorts(HANDLE monitor, LPWSTR /*name*/, DWORD level, LPBYTE ports, DWORD size,
                      LPDWORD needed, LPDWORD returned) {
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  const auto names = static_cast<Monitor*>(monitor)->registry.Ports();
  static const wchar_t kDescription[] = L"tarvelo";
  const DWORD entry = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  DWORD total = 0;
  for (const std::wstring& name : names) {
    total += entry + static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t));
    if (level == 2) total += sizeof(kMonitorName) + sizeof(kDescription);
  }
  *needed = total;
  *returned = 0;
  if (size < total || (total > 0 && ports == nullptr)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The structures at the front, their strings packed at the end of the buffer.
  BYTE* end = ports + size;
  auto place = [&end](const wchar_t* text, std::size_t chars) {
    end -= (chars + 1) * sizeof(wchar_t);
    std::memcpy(end, text, (chars + 1) * sizeof(wchar_t));
    return reinterpret_cast<LPWSTR>(end);
  };
  DWORD index = 0;
  for (const std::wstring& name : names) {
    if (level == 1) {
      auto* info = reinterpret_cast<PORT_INFO_1W*>(ports) + index;
      info->pName = place(name.c_str(), name.size());
    } else {
      auto* info = reinterpret_cast<PORT_INFO_2W*>(ports) + index;
      info->pPortName = place(name.c_str(), name.size());
      info->pMonitorName = place(kMonitorName, wcslen(kMonitorName));
      info->pDescription = place(kDescription, wcslen(kDescription));
      info->fPortType = PORT_TYPE_WRITE;
      info->Reserved = 0;
    }
    ++index;
  }
  *returned = index;
  return TRUE;
}

BOOL WINAPI OpenPort(HANDLE monitor, LPWSTR name, PHANDLE handle) {
  auto* owner = static_cast<Monitor*>(monitor);
  if (name == nullptr || handle == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!owner->registry.HasPort(name)) return Fail(ERROR_UNKNOWN_PORT);
  *handle = new Port{owner, name};
  return TRUE;
}

// Everything a job needs before its first byte: title, user, installation, namespace, folder.
JobOutcome StartJob(Port& port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  ReportJobEnd(port, JobEnd::Leave);  // a job begun and never ended on this port
  port.file.reset();
  port.jobId = jobId;
  port.failed = false;
  port.retryPending = false;
  port.retryPiece.clear();
  if (printerName != nullptr && jobId != 0) {
    OpenPrinterW(printerName, &port.printer, nullptr);
  }
  std::optional<JobEntry> entry;
  const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
  if ((level == 1 || level == 2) && info != nullptr && info->pDocName != nullptr &&
      *info->pDocName != L'\0') {
    port.title = U16(info->pDocName);
  } else {
    entry = ReadJobEntry(printerName, jobId);
    port.title = entry ? U16(entry->title) : u"";
  }
  // A path or a file name gives its name only; no title at all, a plain default.
  port.title = FromUtf8(spool::DocumentTitle(ToUtf8(port.title), ""));

  std::optional<JobUser> user = ThreadUser();
  if (!user) {
    if (!entry) entry = ReadJobEntry(printerName, jobId);
    if (entry) user = UserNamed(entry->user);
  }
  if (!user) user = ProcessUser();
  if (!user || !IsUsableNamespace(U16(user->name))) {
    return JobOutcome::Refused(ERROR_NO_SUCH_USER,
                               L"Ein Auftrag ohne erkennbaren Benutzer wurde abgewiesen.");
  }
  port.properties.Start(port.title, FullNameOf(user->name));

  const std::wstring installDir = port.monitor->registry.ReadString(kInstallDirValue);
  if (installDir.empty()) {
    return JobOutcome::Refused(ERROR_PATH_NOT_FOUND,
                               L"Der Anschluss kennt keine Installation (Wert \"InstallDir\").");
  }
  const std::u16string ns = ReadNamespace(U16(installDir));
  if (!IsUsableNamespace(ns)) {
    return JobOutcome::Refused(ERROR_INVALID_DATA, L"Der Namespace in \"" + installDir +
                                                       L"res\\global.ini\" ist ungültig.");
  }

  std::u16string folder;
  win::UniqueHandle folderHandle;
  JobOutcome prepared;
  {
    // The user's folder is made with the spooler's rights; the job is written as the user,
    // through the handle of the folder that was checked.
    OwnRights own;
    prepared = PrepareUserFolder(GetCommonAppDataDir(), ns, U16(user->name), user->Sid(), folder,
                                 folderHandle);
  }
  if (!prepared.ok()) return prepared;
  auto file = std::make_unique<JobFile>();
  if (!file->Create(std::move(folderHandle), folder, port.jobId)) {
    return JobOutcome::Passing(GetLastError());
  }
  port.file = std::move(file);
  return {};
}

BOOL WINAPI StartDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD level,
                         LPBYTE docInfo) {
  auto& port = *static_cast<Port*>(handle);
  const JobOutcome outcome = StartJob(port, printerName, jobId, level, docInfo);
  if (outcome.ok()) {
    ClearPassingFault(port);
    return TRUE;
  }
  if (outcome.refused) return Refuse(port, outcome);
  // Kept: the spooler holds the job with the port's error status and tries it again.
  port.failed = true;
  port.file.reset();
  ShowPassingFault(port, outcome.error);
  ReportJobEnd(port, JobEnd::Leave);
  return Fail(outcome.error);
}

BOOL WINAPI WritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  auto& port = *static_cast<Port*>(handle);
  *written = 0;
  if (port.failed || !port.file) return Fail(ERROR_CANCELLED);
  if (port.retryPending && (size != port.retryPiece.size() ||
                            (size > 0 && std::memcmp(buffer, port.retryPiece.data(), size) != 0))) {
    // The spooler went on without the piece that failed: a job with a gap is no job.
    port.file->Discard();
    port.failed = true;
    return Fail(ERROR_CANCELLED);
  }
  if (port.file->Write(buffer, size, written)) {
    port.properties.Seen(buffer, *written);
    port.retryPending = false;
    port.retryPiece.clear();
    ClearPassingFault(port);
    return TRUE;
  }
  const DWORD error = GetLastError();
  if (port.file->broken()) {
    port.file->Discard();
    port.failed = true;
    return Fail(error);
  }
  // Nothing of the piece stays in the file: the spooler holds the job and writes it again.
  port.retryPiece.assign(buffer, buffer + size);
  port.retryPending = true;
  ShowPassingFault(port, error);
  return Fail(error);
}

BOOL WINAPI ReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  if (read != nullptr) *read = 0;
  return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI EndDocPort(HANDLE handle) {
  auto& port = *static_cast<Port*>(handle);
  if (port.failed || !port.file) {
    // Refused, or kept for the spooler's retry: already told.
    port.file.reset();
    port.failed = false;
    ReportJobEnd(port, JobEnd::Leave);
    return Fail(ERROR_CANCELLED);
  }
  if (port.retryPending) {
    // Ended while a piece still waited for its retry: the job is sent again from its start.
    port.file->Discard();
    port.file.reset();
    port.retryPending = false;
    ReportJobEnd(port, JobEnd::Retry);
    return Fail(ERROR_CANCELLED);
  }
  if (port.file->size() == 0) {
    // Nothing to convert: an empty PDF would stand for a job that never came.
    return Refuse(
        port, JobOutcome::Refused(ERROR_NO_DATA, L"Ein leerer Auftrag (0 Byte) wurde abgewiesen."));
  }
  // The document's properties follow its pages (a PostScript job only).
  const std::string tail = port.properties.Tail();
  DWORD tailWritten = 0;
  if (!port.file->Write(reinterpret_cast<const BYTE*>(tail.data()), static_cast<DWORD>(tail.size()),
                        &tailWritten) ||
      !port.file->Commit(port.title, port.jobId)) {
    const DWORD error = GetLastError();
    port.file.reset();
    ShowPassingFault(port, error);
    ReportJobEnd(port, JobEnd::Retry);
    return Fail(error);
  }
  port.file.reset();
  ClearPassingFault(port);
  ReportJobEnd(port, JobEnd::Written);
  return TRUE;
}

BOOL WINAPI ClosePort(HANDLE handle) {
  auto* port = static_cast<Port*>(handle);
  ReportJobEnd(*port, JobEnd::Leave);
  delete port;
  return TRUE;
}

BOOL WINAPI XcvOpenPort(HANDLE monitor, LPCWSTR /*object*/, ACCESS_MASK access, PHANDLE handle) {
  if (handle == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *handle = new Xcv{static_cast<Monitor*>(monitor), access};
  return TRUE;
}

DWORD WINAPI XcvDataPort(HANDLE handle, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE output,
                         DWORD outputSize, PDWORD outputNeeded) {
  const auto& xcv = *static_cast<Xcv*>(handle);
  if (command == nullptr) return ERROR_INVALID_PARAMETER;
  if (wcscmp(command, L"MonitorUI") == 0) {
    // No user interface of its own: no DLL to name.
    if (outputNeeded != nullptr) *outputNeeded = 0;
    return ERROR_SUCCESS;
  }
  const bool add = wcscmp(command, L"AddPort") == 0;
  if (!add && wcscmp(command, L"DeletePort") != 0) return ERROR_INVALID_PARAMETER;
  (void)output;
  (void)outputSize;
  if (outputNeeded != nullptr) *outputNeeded = 0;
  // Only an administrator's handle may change the ports.
  if ((xcv.access & SERVER_ACCESS_ADMINISTER) == 0) return ERROR_ACCESS_DENIED;
  const std::optional<std::wstring> name = RequestText(input, inputSize);
  if (!name || !IsPortName(*name)) return ERROR_INVALID_PARAMETER;
  const LONG result =
      add ? xcv.monitor->registry.AddPort(*name) : xcv.monitor->registry.DeletePort(*name);
  return static_cast<DWORD>(result);
}

BOOL WINAPI XcvClosePort(HANDLE handle) {
  delete static_cast<Xcv*>(handle);
  return TRUE;
}

VOID WINAPI Shutdown(HANDLE monitor) {
  delete static_cast<Monitor*>(monitor);
}

MONITOR2 MakeMonitor2() {
  MONITOR2 table{};
  table.cbSize = sizeof(MONITOR2);
  table.pfnEnumPorts = EnumPorts;
  table.pfnOpenPort = OpenPort;
  table.pfnStartDocPort = StartDocPort;
  table.pfnWritePort = WritePort;
  table.pfnReadPort = ReadPort;
  table.pfnEndDocPort = EndDocPort;
  table.pfnClosePort = ClosePort;
  table.pfnXcvOpenPort = XcvOpenPort;
  table.pfnXcvDataPort = XcvDataPort;
  table.pfnXcvClosePort = XcvClosePort;
  table.pfnShutdown = Shutdown;
  return table;
}

MONITOR2 g_monitor2 = MakeMonitor2();

}  // namespace
}  // namespace tarvelo::printer

extern "C" {

// Our own: without it the linker binds the one the spooler's import library carries, and the
// DLL fails to load.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

__declspec(dllexport) LPMONITOR2 WINAPI
    InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitor) {
  if (init == nullptr || monitor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *monitor = new tarvelo::printer::Monitor(init);
  return &tarvelo::printer::g_monitor2;
}

}  // extern "C"
