#pragma once
// The one way the Windows tests find a message box: the visible dialog-class window ("#32770"),
// narrowed to a thread, a process and a caption where a test shares its desktop with others.
#include <windows.h>

#include <string>

namespace tarvelo::test {

struct BoxQuery {
  DWORD thread = 0;      // 0: any thread
  DWORD process = 0;     // 0: any process
  std::wstring caption;  // empty: any caption
};

// The first box that matches, or nullptr.
HWND FindBox(const BoxQuery& query);

// Presses the box's OK as a user would. Posted: the box closes once its own loop runs again.
void PressOk(HWND box);

}  // namespace tarvelo::test
