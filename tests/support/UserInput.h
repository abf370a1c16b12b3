#pragma once
// What a user does with the pointer and the keyboard, as real input through the window system
// (Linux: xdotool on the private X server; Windows: SendInput), so that the window system decides
// which window and control gets it. Each call returns once the input is handed over; the test
// then handles messages to let it arrive.
#include <utility>
#include <vector>

#include "desktop/Form.h"

namespace tarvelo::test {

enum class Pointer { Left = 1, Middle = 2, Right = 3 };

void MovePointerTo(int screenX, int screenY);
// The form's client point (client coordinates) in screen coordinates.
void MovePointerToClient(const TForm& form, int x, int y);
void PressPointer(Pointer button);
void ReleasePointer(Pointer button);
// A whole gesture: presses the button where the pointer is, moves through path (screen
// coordinates) and releases, while messages are handled; returns once it has arrived. Win32 runs
// its move loop inside the press until the release, so there the hand acts beside the main thread.
void DragPointer(Pointer button, const std::vector<std::pair<int, int>>& path);
// Gives the form the keyboard focus and presses Enter (Return).
void PressEnter(const TForm& form);

}  // namespace tarvelo::test
