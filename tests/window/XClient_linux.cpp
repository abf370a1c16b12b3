/*
 * Posts a close request to a window over an X connection opened just for that call.
 */
#include "XClient_linux.h"

#include <X11/Xlib.h>

namespace tarvelo::test {

bool SendCloseRequest(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers to the client that created the window.
  const bool sent = XSendEvent(dpy, window, False, NoEventMask, &e) != 0;
  XCloseDisplay(dpy);
  return sent;
}

}  // namespace tarvelo::test
