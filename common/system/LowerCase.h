#pragma once
// The platform's locale-aware lowercasing of a whole text: CharLowerBuffW on Windows, the system
// locale through Qt Core on Linux. It lies in this layer, not in core, so that core needs no Qt.
#include <string>
#include <string_view>

namespace tarvelo {

std::u16string LowerCase(std::u16string_view text);

}  // namespace tarvelo
