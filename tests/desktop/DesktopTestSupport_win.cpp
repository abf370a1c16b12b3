#include <windows.h>

#include <stdlib.h>

#include "DesktopTestSupport.h"

namespace tarvelo::test {

void SetEnvVar(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());
}

namespace {

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool CloseOpenBox() {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return false;
  // Posted: the box closes once the caller's handler has returned to the box's own loop.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return true;
}

}  // namespace tarvelo::test
