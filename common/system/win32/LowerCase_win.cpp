/*
 * Lowers a wide copy of the text in place, unit by unit, so the length never changes.
 */
#include <windows.h>

#include "system/LowerCase.h"

namespace tarvelo {

std::u16string LowerCase(std::u16string_view text) {
  std::wstring buffer(text.begin(), text.end());
  if (!buffer.empty()) CharLowerBuffW(buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::u16string(buffer.begin(), buffer.end());
}

}  // namespace tarvelo
