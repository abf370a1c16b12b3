/*
 * Reads and writes single INI values through the Windows profile functions, which get the file
 * name anew on each call, so no file stays open between calls. A missing key reads as the default,
 * while a failed write throws.
 */
#include <windows.h>

#include "core/Errors.h"
#include "core/Win32Support_p.h"
#include "system/IniFile.h"

namespace tarvelo {

using win::Wide;

TIniFile::TIniFile(std::u16string fileName) : fileName_(std::move(fileName)) {}

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& def) const {
  // The extra unit holds the terminator; values longer than kIniValueMax are cut off.
  wchar_t buffer[kIniValueMax + 1];
  DWORD len = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(def).c_str(),
                                       buffer, kIniValueMax + 1, Wide(fileName_).c_str());
  return std::u16string(buffer, buffer + len);
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  // An empty value is still a non-null pointer, so it's stored as empty; null would delete the
  // key.
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                  Wide(fileName_).c_str())) {
    throw Exception(FormatS(u"In %s kann nicht geschrieben werden", fileName_));
  }
}

}  // namespace tarvelo
