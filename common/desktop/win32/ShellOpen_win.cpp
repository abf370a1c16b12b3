// Opening a document or a folder: the shell's "open" for it, owned by the form's window.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "desktop/Application_p.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo::detail {

void OpenWithDesktop(const TForm& owner, const std::u16string& path) {
  // Not awaited; a failure (no program for the type, the file gone meanwhile) stays silent.
  ShellExecuteW(FormAccess::Of(owner).frame, L"open", win::Wide(path).c_str(), nullptr, nullptr,
                SW_SHOW);
}

}  // namespace tarvelo::detail
