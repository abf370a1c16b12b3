#pragma once
// The window tests' desktop: 1920 by 1080 with a work area 40 pixels shorter at the bottom (as a
// task bar would leave it), so that placement by the work area differs from placement by the
// screen. Linux: the launcher's private Xvfb for each test process, also when the shell has a
// display (real input must not reach a user's screen), and the Qt backend on X11 (real windows,
// real input); see tests/window/CMakeLists.txt. Windows: Wine's desktop as the launcher gives it;
// tests that need the exact figures say so when the desktop differs.

namespace tarvelo::test {

inline constexpr int kDisplayWidth = 1920;
inline constexpr int kDisplayHeight = 1080;
inline constexpr int kWorkAreaHeight = 1040;

}  // namespace tarvelo::test
