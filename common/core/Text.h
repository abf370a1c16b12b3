#pragma once
// Text helpers. The logic keeps all texts as UTF-16 (std::u16string); backends convert at their
// edge.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo {

std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);

// The platform's locale-aware lowercasing of the whole text (CharLowerBuffW on Windows).
std::u16string LowerCase(std::u16string_view text);

std::u16string IntToStr(int64_t value);

}  // namespace tarvelo
