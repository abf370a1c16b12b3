#pragma once
// The window tests' desktop: 1920 by 1080 with a work area 40 pixels shorter at the bottom (as a
// task bar would leave it), so that placement by the work area differs from placement by the
// screen. Linux: a private Xvfb for this test process, its work area announced on the root window
// and the Qt backend on X11 (real windows, real input). Windows: Wine's desktop as the harness
// gives it; tests that need the exact figures say so when the desktop differs.
#include <string>

namespace tarvelo::test {

inline constexpr int kDisplayWidth = 1920;
inline constexpr int kDisplayHeight = 1080;
inline constexpr int kWorkAreaHeight = 1040;

// The X display (":N") of this process's private server; empty on Windows.
std::string PrivateDisplayName();

}  // namespace tarvelo::test
