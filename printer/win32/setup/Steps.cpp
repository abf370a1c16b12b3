/*
 * Puts the port monitor, its port and the printer into the Windows spooler and registry, and takes
 * them out again. The order matters: the port is added through the monitor's own channel, and the
 * printer is created on that port, so removal runs the other way round. Spooler and registry
 * errors go through Fail, which turns them into a SetupError. Codes that mean "there already" or
 * "gone already" count as success, so a step can be repeated.
 */
#include "Steps.h"

#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

#include "MonitorNames.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"

namespace tarvelo::printer::setup {

namespace {

std::wstring SystemFolder() {
  wchar_t dir[MAX_PATH];
  const UINT chars = GetSystemDirectoryW(dir, MAX_PATH);
  // On failure the call returns 0, and for a short buffer the size it needs; both give an empty
  // string here.
  return std::wstring(dir, chars < MAX_PATH ? chars : 0);
}

[[noreturn]] void Fail(const std::wstring& what, DWORD code) {
  throw SetupError(what + L" " + ErrorText(code));
}

// The monitor's administration channel; nullptr when the monitor is not registered.
HANDLE OpenXcv() {
  // OpenPrinterW takes a writable string, hence the local copy. Nothing stands before the comma,
  // which means this machine's spooler.
  std::wstring name = std::wstring(L",XcvMonitor ") + kMonitorName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  if (!OpenPrinterW(name.data(), &xcv, &defaults)) return nullptr;
  return xcv;
}

// Two results come back: the call itself can fail, which GetLastError explains, or it gets through
// and status holds the monitor's own answer. Callers see one code for both.
DWORD PortCommand(HANDLE xcv, const wchar_t* command) {
  DWORD needed = 0;
  DWORD status = ERROR_SUCCESS;
  // sizeof counts the bytes of the name with its terminating null, so kPortName has to stay an
  // array; a pointer would give the wrong length.
  if (!XcvDataW(xcv, command, reinterpret_cast<BYTE*>(const_cast<wchar_t*>(kPortName)),
                sizeof(kPortName), nullptr, 0, &needed, &status)) {
    return GetLastError();
  }
  return status;
}

bool SameName(const wchar_t* a, const wchar_t* b) {
  // The spooler may leave a name null; that counts as different. Case is ignored.
  return a != nullptr && CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

std::wstring PortKey() {
  return std::wstring(kMonitorKey) + L"\\" + kPortsKey + L"\\" + kPortName;
}

}  // namespace

std::wstring ErrorText(unsigned long code) {
  const std::error_code error(static_cast<int>(code), std::system_category());
  // The full stop is added here, so the messages given to Fail in these steps end without one.
  return L"(" + win::Wide(tarvelo::NumberedErrorText(error)) + L").";
}

void RegisterMonitor(const std::wstring& installDir) {
  const std::wstring dll = SystemFolder() + L"\\" + kMonitorDll;
  if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw SetupError(L"Der Portmonitor " + dll + L" fehlt im Systemordner.");
  }
  MONITOR_INFO_2W info{const_cast<wchar_t*>(kMonitorName), nullptr,
                       const_cast<wchar_t*>(kMonitorDll)};
  // A monitor registered earlier is accepted, and the folder below is still written, so a repeated
  // install in another place updates it.
  if (!AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info)) &&
      GetLastError() != ERROR_PRINT_MONITOR_ALREADY_INSTALLED) {
    Fail(L"Der Portmonitor konnte nicht registriert werden", GetLastError());
  }
  // The monitor finds the installation, and so its namespace, through this value.
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    // The size is in bytes and includes the terminating null: "C:\tarvelo\" has 11 characters and
    // is stored as 24 bytes.
    result = RegSetValueExW(key, kInstallDirValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(installDir.c_str()),
                            static_cast<DWORD>((installDir.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (result != ERROR_SUCCESS) {
    Fail(L"Der Installationsordner konnte nicht eingetragen werden", result);
  }
}

void AddTarveloPort() {
  HANDLE xcv = OpenXcv();
  if (xcv == nullptr) {
    Fail(std::wstring(L"Der Anschluss ") + kPortName + L" konnte nicht angelegt werden",
         GetLastError());
  }
  const DWORD status = PortCommand(xcv, L"AddPort");
  ClosePrinter(xcv);
  if (status != ERROR_SUCCESS && status != ERROR_ALREADY_EXISTS) {
    Fail(std::wstring(L"Der Anschluss ") + kPortName + L" konnte nicht angelegt werden", status);
  }
  // Some spoolers find a port's monitor only through this key; the monitor keeps its ports there.
  HKEY key = nullptr;
  // Creating the key is the whole purpose: an existing one is just opened, and no value is
  // written, so read access is enough.
  const LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, PortKey().c_str(), 0, nullptr, 0,
                                      KEY_READ | KEY_WOW64_64KEY, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    Fail(std::wstring(L"Der Anschluss ") + kPortName + L" konnte nicht angelegt werden", result);
  }
  RegCloseKey(key);
}

void AddTarveloPrinter(const std::wstring& driver) {
  const std::wstring failed =
      std::wstring(L"Der Drucker ") + kPrinterName + L" konnte nicht angelegt werden";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &printer, &defaults)) {
    // There already: put back on the port and driver, not shared, whatever was changed.
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed. If that stays 0, the printer
    // cannot be read and the step fails.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    bool ok = needed > 0 && GetPrinterW(printer, 2, buffer.data(), needed, &needed);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // The printer is written back only where port, driver or sharing differ. The other settings
    // return as they were read.
    if (ok &&
        !(SameName(info->pPortName, kPortName) && SameName(info->pDriverName, driver.c_str()) &&
          (info->Attributes & PRINTER_ATTRIBUTE_SHARED) == 0)) {
      // The names in the structure are pointers, so the replacements only have to live until
      // SetPrinterW returns.
      info->pPortName = const_cast<wchar_t*>(kPortName);
      info->pDriverName = const_cast<wchar_t*>(driver.c_str());
      // Clears the one bit and keeps the rest: local and shared, 0x48, becomes 0x40.
      info->Attributes &= ~PRINTER_ATTRIBUTE_SHARED;
      ok = SetPrinterW(printer, 2, buffer.data(), 0) != 0;
    }
    // Read before ClosePrinter, which may overwrite it.
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!ok) Fail(failed, error);
    return;
  }
  // Reached whenever the printer could not be opened, for whatever reason; AddPrinterW's error is
  // then the one reported.
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<wchar_t*>(kPrinterName);
  info.pPortName = const_cast<wchar_t*>(kPortName);
  info.pDriverName = const_cast<wchar_t*>(driver.c_str());
  info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
  info.pDatatype = const_cast<wchar_t*>(L"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;  // not shared
  printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (printer == nullptr) Fail(failed, GetLastError());
  ClosePrinter(printer);
}

void RemoveTarveloPrinter() {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(kPrinterName), &printer, &defaults)) {
    // No printer of that name means the work is done already.
    if (GetLastError() == ERROR_INVALID_PRINTER_NAME) return;
    Fail(std::wstring(L"Der Drucker ") + kPrinterName + L" konnte nicht entfernt werden",
         GetLastError());
  }
  const BOOL deleted = ::DeletePrinter(printer);
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  if (!deleted) {
    Fail(std::wstring(L"Der Drucker ") + kPrinterName + L" konnte nicht entfernt werden", error);
  }
}

void RemoveTarveloPort() {
  // Without a channel there is no monitor to ask, but the port's registry key is still removed
  // below.
  if (HANDLE xcv = OpenXcv()) {
    const DWORD status = PortCommand(xcv, L"DeletePort");
    ClosePrinter(xcv);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      Fail(std::wstring(L"Der Anschluss ") + kPortName + L" konnte nicht entfernt werden", status);
    }
  }
  // This call deletes only a key without subkeys; one that is missing counts as removed.
  const LONG result = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, PortKey().c_str(), KEY_WOW64_64KEY, 0);
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
    Fail(std::wstring(L"Der Anschluss ") + kPortName + L" konnte nicht entfernt werden", result);
  }
}

void UnregisterMonitor() {
  if (!DeleteMonitorW(nullptr, nullptr, const_cast<wchar_t*>(kMonitorName)) &&
      GetLastError() != ERROR_UNKNOWN_PRINT_MONITOR) {
    Fail(L"Der Portmonitor konnte nicht abgemeldet werden", GetLastError());
  }
  // What the spooler leaves of the monitor's key: the installation folder and the port list.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) ==
      ERROR_SUCCESS) {
    // With no subkey named, this empties the key but leaves the key itself, which is deleted
    // separately after the handle is closed.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    const LONG result = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, KEY_WOW64_64KEY, 0);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
      Fail(L"Die Einträge des Portmonitors konnten nicht entfernt werden", result);
    }
  }
}

}  // namespace tarvelo::printer::setup
