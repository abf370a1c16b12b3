// FormatMessageW in the user's language; mingw's system_category would give English text.
#include <windows.h>

#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"

namespace tarvelo {

// Call this straight after the failing call, as a later API call may overwrite the thread's error
// code.
std::error_code LastSystemError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

std::u16string ErrorText(std::error_code error) {
  std::u16string text;
  if (error.category() == std::system_category()) {
    wchar_t* buf = nullptr;
    // Without IGNORE_INSERTS, placeholders such as %1 in a message would need arguments that
    // aren't supplied here.
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error.value()), 0,
                       reinterpret_cast<wchar_t*>(&buf), 0, nullptr) > 0) {
      text = win::FromWide(buf);
    }
    // The system allocated this buffer; after a failure buf is still null, which LocalFree
    // accepts.
    LocalFree(buf);
  } else {
    text = FromUtf8(error.message());
  }
  // System messages usually end in a full stop and line break: "Denied.\r\n" becomes "Denied".
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' ||
                           text.back() == u'.')) {
    text.pop_back();
  }
  if (text.empty()) text = u"Systemfehler " + IntToStr(error.value());
  return text;
}

}  // namespace tarvelo
