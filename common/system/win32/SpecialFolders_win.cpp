#include <shlobj.h>
#include <windows.h>

#include "core/Paths.h"
#include "core/Win32Support_p.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

namespace {

std::u16string SpecialFolder(int csidl) {
  wchar_t buffer[260] = {};
  // The success flag is not looked at: a failed lookup leaves the buffer empty.
  SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE);
  return win::FromWide(buffer);
}

}  // namespace

std::u16string GetInstallDir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD len = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (len == 0) return u"";
    if (len < buffer.size()) {
      buffer.resize(len);
      break;
    }
    buffer.resize(buffer.size() * 2);  // truncated: the path is longer than the buffer
  }
  return ExtractFilePath(win::FromWide(buffer.c_str()));
}

std::u16string GetCommonAppDataDir() {
  return SpecialFolder(CSIDL_COMMON_APPDATA);
}
std::u16string GetAppDataDir() {
  return SpecialFolder(CSIDL_APPDATA);
}
std::u16string GetDesktopDir() {
  return SpecialFolder(CSIDL_DESKTOPDIRECTORY);
}

std::u16string GetLogDir() {
  return u"";
}

std::u16string GetLoginName() {
  wchar_t buffer[255];
  DWORD size = 255;
  if (!GetUserNameW(buffer, &size) || size == 0) return AcceptLoginName(u"", false);
  return AcceptLoginName(std::u16string(buffer, buffer + size - 1), true);
}

}  // namespace tarvelo
