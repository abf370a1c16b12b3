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
#include <utility>

#include "JobFile.h"
#include "JobProperties.h"
#include "JobUser.h"
#include "MonitorNames.h"
#include "MonitorRegistry.h"
#include "SpoolFolder.h"
#include "core/Win32Support_p.h"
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

// Tells the spooler the job has left it (written, or failed and given up), so it leaves the queue.
void ReportJobEnd(Port& port, bool written) {
  if (port.printer == nullptr) return;
  SetJobW(port.printer, port.jobId, 0, nullptr,
          written ? JOB_CONTROL_SENT_TO_PRINTER : JOB_CONTROL_DELETE);
  ClosePrinter(port.printer);
  port.printer = nullptr;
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
DWORD StartJob(Port& port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  ReportJobEnd(port, false);  // a job begun and never ended on this port
  port.file.reset();
  port.jobId = jobId;
  port.failed = false;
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

  std::optional<JobUser> user = ThreadUser();
  if (!user) {
    if (!entry) entry = ReadJobEntry(printerName, jobId);
    if (entry) user = UserNamed(entry->user);
  }
  if (!user) user = ProcessUser();
  if (!user || !IsUsableNamespace(U16(user->name))) return ERROR_NO_SUCH_USER;
  port.properties.Start(port.title, FullNameOf(user->name));

  const std::wstring installDir = port.monitor->registry.ReadString(kInstallDirValue);
  if (installDir.empty()) return ERROR_PATH_NOT_FOUND;
  const std::u16string ns = ReadNamespace(U16(installDir));
  if (!IsUsableNamespace(ns)) return ERROR_INVALID_DATA;

  std::u16string folder;
  {
    // The levels and the user's folder need the spooler's rights; the job is written as the user.
    OwnRights own;
    folder = PrepareUserFolder(GetCommonAppDataDir(), ns, U16(user->name), user->Sid());
  }
  if (folder.empty()) return GetLastError();
  auto file = std::make_unique<JobFile>();
  if (!file->Create(folder, port.jobId)) return GetLastError();
  port.file = std::move(file);
  return ERROR_SUCCESS;
}

BOOL WINAPI StartDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD level,
                         LPBYTE docInfo) {
  auto& port = *static_cast<Port*>(handle);
  const DWORD error = StartJob(port, printerName, jobId, level, docInfo);
  if (error == ERROR_SUCCESS) return TRUE;
  port.failed = true;
  port.file.reset();
  ReportJobEnd(port, false);
  return Fail(error);
}

BOOL WINAPI WritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  auto& port = *static_cast<Port*>(handle);
  *written = 0;
  if (port.failed || !port.file) return Fail(ERROR_CANCELLED);
  if (port.file->Write(buffer, size, written)) {
    port.properties.Seen(buffer, *written);
    return TRUE;
  }
  // A job with a gap is no job: it is dropped at once, the rest of its data refused.
  const DWORD error = GetLastError();
  port.file->Discard();
  port.failed = true;
  return Fail(error);
}

BOOL WINAPI ReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  if (read != nullptr) *read = 0;
  return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI EndDocPort(HANDLE handle) {
  auto& port = *static_cast<Port*>(handle);
  DWORD error = ERROR_CANCELLED;
  bool written = false;
  if (!port.failed && port.file) {
    const std::string tail = port.properties.Tail();
    DWORD tailWritten = 0;
    written = port.file->Write(reinterpret_cast<const BYTE*>(tail.data()),
                               static_cast<DWORD>(tail.size()), &tailWritten) &&
              port.file->Commit(port.title, port.jobId);
    if (!written) error = GetLastError();
  }
  port.file.reset();
  port.failed = false;
  ReportJobEnd(port, written);
  return written ? TRUE : Fail(error);
}

BOOL WINAPI ClosePort(HANDLE handle) {
  auto* port = static_cast<Port*>(handle);
  ReportJobEnd(*port, false);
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
