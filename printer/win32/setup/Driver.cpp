// The printer's driver: the system's inbox PostScript driver from its driver store. A system
// without a driver store (Wine) gets its own PostScript driver under the given name instead.
#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

#include "Steps.h"

namespace tarvelo::printer::setup {

namespace {

// Asks the spooler twice: the call without a buffer only yields the size needed, the second fills
// the buffer. A size of zero means there is nothing to list, so the answer is false. InstallDriver
// uses this both to skip a driver that is already there and to confirm a fresh one.
bool DriverInstalled(const std::wstring& name) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinterDriversW(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) {
    return false;
  }
  // The records' pName pointers lead into the same buffer, so it has to live until the loop is
  // done.
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (drivers[i].pName != nullptr &&
        CompareStringOrdinal(drivers[i].pName, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// A small PostScript description for the Wine driver: A4 first, Letter too.
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"TARVELO.PPD\"\n"
    "*Manufacturer: \"tarvelo\"\n"
    "*Product: \"(tarvelo)\"\n"
    "*ModelName: \"tarvelo PostScript\"\n"
    "*ShortNickName: \"tarvelo PostScript\"\n"
    "*NickName: \"tarvelo PostScript\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 600dpi\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"0 0 595 842\"\n"
    "*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// Wine's PostScript driver under the given name, described by the PPD above.
DWORD AddWinePostScriptDriver(const std::wstring& name) {
  // Only Wine has that driver.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports wine_get_version, Windows' does not. On Windows the fallback therefore
  // ends here, and InstallDriver reports ERROR_NOT_SUPPORTED.
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) {
    return ERROR_NOT_SUPPORTED;
  }
  wchar_t temp[MAX_PATH];
  if (GetTempPathW(MAX_PATH, temp) == 0) return GetLastError();
  const std::wstring ppd = std::wstring(temp) + L"tarvelo.ppd";
  HANDLE file = CreateFileW(ppd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  // sizeof counts the terminating zero of the literal, which does not belong in the file.
  const BOOL wrote = WriteFile(file, kPpd, sizeof(kPpd) - 1, &written, nullptr);
  // The file was opened with share mode 0, so it must be closed before AddPrinterDriverExW can
  // read it.
  CloseHandle(file);
  if (!wrote) return GetLastError();

  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  // The structure wants non-const pointers for its input strings. name and ppd outlive the call,
  // so their buffers can be passed directly.
  info.pName = const_cast<wchar_t*>(name.c_str());
  info.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
  info.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
  info.pDataFile = const_cast<wchar_t*>(ppd.c_str());
  info.pDefaultDataType = const_cast<wchar_t*>(L"RAW");
  const BOOL added = AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info),
                                         APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY);
  // The error is fetched before DeleteFileW, which may overwrite it.
  const DWORD error = added ? ERROR_SUCCESS : GetLastError();
  DeleteFileW(ppd.c_str());
  return error;
}

}  // namespace

// Does nothing when a driver of that name is listed. Otherwise it tries the driver store, falls
// back to Wine's driver where there is no store, and throws SetupError unless the driver is listed
// afterwards.
void InstallDriver(const std::wstring& driver) {
  if (DriverInstalled(driver)) return;
  using InstallFromPackage = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD);
  // DriverInstalled has already called into winspool.drv, so the module is loaded. The function is
  // looked up at run time so that a system lacking the export can still run this program.
  HMODULE winspool = GetModuleHandleW(L"winspool.drv");
  auto install = winspool == nullptr
                     ? nullptr
                     : reinterpret_cast<InstallFromPackage>(reinterpret_cast<void*>(
                           GetProcAddress(winspool, "InstallPrinterDriverFromPackageW")));
  // A missing export starts out as E_NOTIMPL and so takes the same path as one that is there but
  // not implemented.
  HRESULT result = E_NOTIMPL;
  if (install != nullptr) result = install(nullptr, nullptr, driver.c_str(), nullptr, 0);
  DWORD error = ERROR_SUCCESS;
  if (result == E_NOTIMPL || result == HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) ||
      result == HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED)) {
    // No driver store (Wine answers so).
    error = AddWinePostScriptDriver(driver);
  } else if (FAILED(result)) {
    // A wrapped Win32 error is unwrapped for ErrorText: 0x80070005 has FACILITY_WIN32 and becomes
    // 5, access denied. Other HRESULTs are passed on whole.
    error = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                       : static_cast<DWORD>(result);
  }
  // Success alone is not enough: the driver must also be listed. If it is not, there is no error
  // code to show, and ERROR_UNKNOWN_PRINTER_DRIVER stands in for it.
  if (error != ERROR_SUCCESS || !DriverInstalled(driver)) {
    throw SetupError(L"Der Druckertreiber \"" + driver + L"\" konnte nicht installiert werden " +
                     ErrorText(error == ERROR_SUCCESS ? ERROR_UNKNOWN_PRINTER_DRIVER : error));
  }
}

}  // namespace tarvelo::printer::setup
