#pragma once
// The names the port monitor, its setup program and the installer agree on.

namespace tarvelo::printer {

// The monitor as the spooler knows it, the file the installer puts into the system folder.
inline constexpr wchar_t kMonitorName[] = L"tarvelo";
inline constexpr wchar_t kMonitorDll[] = L"tarvelomon.dll";
// The one port the setup program adds and the printer it puts on that port.
inline constexpr wchar_t kPortName[] = L"TARVELO:";
inline constexpr wchar_t kPrinterName[] = L"tarvelo";

// The monitor's own key below HKEY_LOCAL_MACHINE (the spooler's registry root for it): the value
// kInstallDirValue holds the installation folder, the subkeys of kPortsKey are the ports.
inline constexpr wchar_t kMonitorKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\tarvelo";
inline constexpr wchar_t kInstallDirValue[] = L"InstallDir";
inline constexpr wchar_t kPortsKey[] = L"Ports";

}  // namespace tarvelo::printer

namespace tarvelo::printer {

// The monitor's entries in the Windows event log: the source the setup program registers.
inline constexpr wchar_t kEventSource[] = L"tarvelo";
inline constexpr wchar_t kEventSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\tarvelo";
// Its message file is the monitor's DLL in the system folder, whose message table
// (monitor/EventMessages.mc) has a German text for each of the monitor's event ids.
inline constexpr unsigned long kEventRefused = 1;  // the job is refused and deleted
inline constexpr unsigned long kEventWaiting = 2;  // a passing fault: the job is kept

}  // namespace tarvelo::printer
