#pragma once
// The primary display's size and work area.

namespace tarvelo {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The whole primary screen, and its work area (the desktop without the task bar).
int ScreenWidth();
int ScreenHeight();
TRect WorkArea();

}  // namespace tarvelo
