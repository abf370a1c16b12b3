#pragma once
// What a user does with the pointer and the keyboard, as real input through the window system
// (Linux: xdotool on the private X server; Windows: SendInput), so that the window system decides
// which window and control gets it. Each call returns once the input is handed over; the test
// then handles messages to let it arrive.
#include "desktop/Form.h"

namespace tarvelo::test {

enum class Pointer { Left = 1, Middle = 2, Right = 3 };

void MovePointerTo(int screenX, int screenY);
// The form's client point (client coordinates) in screen coordinates.
void MovePointerToClient(const TForm& form, int x, int y);
void PressPointer(Pointer button);
void ReleasePointer(Pointer button);
// Gives the form the keyboard focus and presses Enter (Return).
void PressEnter(const TForm& form);

}  // namespace tarvelo::test
