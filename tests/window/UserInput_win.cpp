/*
 * Feeds mouse and keyboard input to Windows through SendInput, while plain pointer moves set the
 * cursor position directly. A drag plays its input from a second thread while the calling thread
 * goes on handling messages.
 */
#include <windows.h>

#include <atomic>
#include <thread>

#include "UserInput.h"
#include "WindowTestSupport.h"
#include "desktop/Application_p.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo::test {
namespace {

void Send(INPUT input) {
  SendInput(1, &input, sizeof(INPUT));
}

DWORD Flag(Pointer button, bool down) {
  switch (button) {
    case Pointer::Left:
      return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case Pointer::Middle:
      return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    case Pointer::Right:
      return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  }
  return 0;
}

}  // namespace

void MovePointerTo(int screenX, int screenY) {
  SetCursorPos(screenX, screenY);
}

void PressPointer(Pointer button) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = Flag(button, true);
  Send(input);
}

void ReleasePointer(Pointer button) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = Flag(button, false);
  Send(input);
}

// A window being dragged can keep the calling thread inside its move loop until the button is
// released, so the input has to come from another thread. The join keeps the captured references
// valid.
void DragPointer(Pointer button, const std::vector<std::pair<int, int>>& path) {
  std::atomic<bool> done{false};
  std::thread hand([&] {
    PressPointer(button);
    Sleep(100);
    for (const auto& [x, y] : path) {
      // Absolute moves through the input queue, which the move loop reads.
      INPUT input{};
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      // Absolute coordinates run from 0 to 65535 across the screen. The added 65535 keeps the way
      // back from landing one pixel short: at width 1920, x = 1 gives 68, which maps to pixel 1,
      // while plain division gives 34, which maps to 0.
      input.mi.dx = (x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
      input.mi.dy = (y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
      Send(input);
      Sleep(60);
    }
    ReleasePointer(button);
    Sleep(100);
    done = true;
  });
  HandleMessagesUntil([&] { return done.load(); }, 10000);
  hand.join();
  HandleMessagesFor(100);
}

void PressEnter(const TForm& form) {
  // SendInput names no target window; the key goes to whichever has the focus.
  SetForegroundWindow(detail::FormAccess::Of(form).frame);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_RETURN;
  Send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

}  // namespace tarvelo::test
