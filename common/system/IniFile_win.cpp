/*
 * Reads and writes single INI values through the Windows profile functions; the object itself
 * holds only the file name.
 */
#include <windows.h>

#include "core/Errors.h"
#include "system/IniFile.h"

namespace tarvelo {

namespace {

// wchar_t has 16 bits on Windows, so each code unit carries over unchanged.
std::wstring W(const std::u16string& s) {
  return std::wstring(s.begin(), s.end());
}

}  // namespace

TIniFile::TIniFile(std::u16string fileName) : fileName_(std::move(fileName)) {}

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& def) const {
  wchar_t buffer[kIniValueMax + 1];
  DWORD len = GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(def).c_str(), buffer,
                                       kIniValueMax + 1, W(fileName_).c_str());
  // len leaves out the terminating NUL. A longer value arrives cut to kIniValueMax units, which is
  // why the buffer has one more.
  return std::u16string(buffer, buffer + len);
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  if (!WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(value).c_str(),
                                  W(fileName_).c_str())) {
    throw Exception(FormatS(u"In %s kann nicht geschrieben werden", fileName_));
  }
}

}  // namespace tarvelo
