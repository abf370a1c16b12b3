#pragma once
// Hands a document or a folder to the desktop: the program associated with the file's type, the
// file browser for a folder. Not awaited; a failure is silent. Portable part in ShellOpen.cpp.
// Backends (detail::OpenWithDesktop): Win32 ShellExecuteW(owner's frame, L"open", path, nullptr,
// nullptr, SW_SHOW); Qt QDesktopServices::openUrl(QUrl::fromLocalFile(path)).
// Test hook (a build with tests only): when TARVELO_OPEN_LOG names a file, the path is appended to
// it as one UTF-8 line instead, and nothing is opened.
#include <string>

#include "desktop/Form.h"

namespace tarvelo {

void ShellOpen(const TForm& owner, const std::u16string& path);

}  // namespace tarvelo
