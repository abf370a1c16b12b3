#pragma once
// The one place where a system error becomes text: the system's own message for its code, so a
// failure shown to the user or a caller keeps its cause. Backends: ErrorText_win.cpp
// (FormatMessageW), ErrorText_linux.cpp (strerror).
#include <string>
#include <system_error>

#include "core/Text.h"

namespace tarvelo {

// The calling thread's last system error (GetLastError on Windows, errno on Linux), taken at once
// after the failing call.
std::error_code LastSystemError();

// The system's text for error, without a trailing period or line break; never empty (a code the
// system has no text for is "Systemfehler <code>"). Errors of other categories give their own
// message.
std::u16string ErrorText(std::error_code error);

// The same after its number, "Fehler <code>: <text>": where the code helps whoever looks it up
// (the port monitor's job status, the setup program's messages).
inline std::u16string NumberedErrorText(std::error_code error) {
  return u"Fehler " + IntToStr(error.value()) + u": " + ErrorText(error);
}

}  // namespace tarvelo
