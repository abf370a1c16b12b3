#pragma once
// Things a window manager or the user does to our windows, done through the X server (Xlib is
// kept out of the files that include Qt).

namespace tarvelo::test {

// Sends WM_DELETE_WINDOW to the window, as a window manager does for its close button or Alt+F4.
bool SendCloseRequest(unsigned long window);

}  // namespace tarvelo::test
