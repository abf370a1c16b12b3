// strerror_r (GNU form) for errno codes; other categories through their own message.
#include <cerrno>
#include <cstring>

#include "core/Text.h"
#include "system/ErrorText.h"

namespace tarvelo {

// Call it before anything else can change errno.
std::error_code LastSystemError() {
  return {errno, std::system_category()};
}

std::u16string ErrorText(std::error_code error) {
  std::string text;
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    char buf[256] = {};
    // The GNU form may return a fixed text and leave buf untouched, so the returned pointer
    // counts, not buf.
    text = strerror_r(error.value(), buf, sizeof(buf));
  } else {
    text = error.message();
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // Reached when the message was empty or held only dots, blanks and line ends.
  if (text.empty()) return u"Systemfehler " + IntToStr(error.value());
  return FromUtf8(text);
}

}  // namespace tarvelo
