#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <map>

#include "ShownWindow.h"

namespace tarvelo::test {

namespace {

// A window may be gone by the time we ask about it; that is no failure here.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

std::optional<std::string> NameOf(Display* dpy, Window w) {
  Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    std::string name(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  if (XFetchName(dpy, w, &plain) && plain) {
    std::string name(plain);
    XFree(plain);
    return name;
  }
  return std::nullopt;
}

}  // namespace

// Follows the X server's notifications about top-level windows: their creation and geometry, the
// changes of their names and their mapping. Events are queued by the server, so a window that is
// mapped and destroyed again at once is still seen with the geometry it had.
struct ShownWindow::Impl {
  std::string caption;
  Display* dpy = nullptr;
  Window root = 0;
  std::map<Window, WindowRect> rects;
  std::map<Window, std::string> names;

  void Track(Window w) {
    XSelectInput(dpy, w, PropertyChangeMask);
    if (auto name = NameOf(dpy, w)) names[w] = *name;
  }

  // True when the event shows our window.
  bool Handle(const XEvent& e) {
    switch (e.type) {
      case CreateNotify: {
        const XCreateWindowEvent& c = e.xcreatewindow;
        if (c.parent != root) return false;
        rects[c.window] = WindowRect{c.x, c.y, c.width, c.height};
        Track(c.window);
        return false;
      }
      case ConfigureNotify: {
        const XConfigureEvent& c = e.xconfigure;
        if (c.event == root) rects[c.window] = WindowRect{c.x, c.y, c.width, c.height};
        return false;
      }
      case PropertyNotify:
        if (auto name = NameOf(dpy, e.xproperty.window)) names[e.xproperty.window] = *name;
        return false;
      case MapNotify: {
        const Window w = e.xmap.window;
        if (e.xmap.event != root) return false;
        if (!names.count(w)) Track(w);
        return names.count(w) && names[w] == caption && rects.count(w);
      }
    }
    return false;
  }
};

ShownWindow::ShownWindow(const std::string& caption) : impl_(std::make_unique<Impl>()) {
  impl_->caption = caption;
  XSetErrorHandler(IgnoreErrors);
  impl_->dpy = XOpenDisplay(nullptr);
  if (!impl_->dpy) return;
  impl_->root = DefaultRootWindow(impl_->dpy);
  XSelectInput(impl_->dpy, impl_->root, SubstructureNotifyMask);
  XSync(impl_->dpy, False);
}

ShownWindow::~ShownWindow() {
  if (impl_->dpy) XCloseDisplay(impl_->dpy);
}

std::optional<WindowRect> ShownWindow::Wait(std::chrono::milliseconds timeout) {
  Display* dpy = impl_->dpy;
  if (!dpy) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (impl_->Handle(e)) return impl_->rects[e.xmap.window];
    }
    const int fd = ConnectionNumber(dpy);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 20000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  return std::nullopt;
}

int ShownWindow::ScreenWidth() const {
  return impl_->dpy ? DisplayWidth(impl_->dpy, DefaultScreen(impl_->dpy)) : 0;
}
int ShownWindow::ScreenHeight() const {
  return impl_->dpy ? DisplayHeight(impl_->dpy, DefaultScreen(impl_->dpy)) : 0;
}

}  // namespace tarvelo::test
