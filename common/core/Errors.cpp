/*
 * Error text kept in UTF-16 and UTF-8, plus filling in "%s".
 */
#include "core/Errors.h"

#include "core/Text.h"

namespace tarvelo {

// message is moved from by now, so utf8_ converts message_, declared first.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

std::u16string FormatS(std::u16string_view format, std::u16string_view value) {
  std::u16string out(format);
  auto pos = out.find(u"%s");
  if (pos != std::u16string::npos) out.replace(pos, 2, value);
  return out;
}

}  // namespace tarvelo
