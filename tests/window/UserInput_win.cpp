#include <windows.h>

#include "UserInput.h"
#include "desktop/Application_p.h"
#include "desktop/Win32Desktop_p.h"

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

void PressEnter(const TForm& form) {
  SetForegroundWindow(detail::FormAccess::Of(form).frame);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_RETURN;
  Send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

}  // namespace tarvelo::test
