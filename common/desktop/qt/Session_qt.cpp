// The session: Qt's platform, how windows are placed, the compositor's work area.
// Qt 6 takes its Wayland platform whenever WAYLAND_DISPLAY is set, and there it ignores every
// move without a word; Xwayland (DISPLAY beside it) lets us place the panel. The X window
// manager of wlroots compositors (sway) centres a floating X window at each resize, and weston's
// honours only the first position: there the panel bypasses the window manager, as an
// override-redirect window, which both compositors show exactly where the X server has it.
// Neither announces _NET_WORKAREA; sway's IPC tells its workspaces' usable rectangles.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/qt/Session_p.h"

namespace tarvelo::session {
namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// One property's bytes, empty when it is not there.
std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  if (property == XCB_ATOM_NONE) return {};
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  std::string value;
  if (reply) {
    const int length = xcb_get_property_value_length(reply);
    if (length > 0) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), length);
    std::free(reply);
  }
  return value;
}

// The name the X window manager gives itself (EWMH), empty without one.
std::string WindowManagerName() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return {};
  const std::string check = Property(c, screen->root, Atom(c, "_NET_SUPPORTING_WM_CHECK"));
  if (check.size() < sizeof(xcb_window_t)) return {};
  xcb_window_t wm = 0;
  std::memcpy(&wm, check.data(), sizeof wm);
  std::string name = Property(c, wm, Atom(c, "_NET_WM_NAME"));
  if (name.empty()) name = Property(c, wm, XCB_ATOM_WM_NAME);
  return name;
}

// One request of sway's IPC ("i3-ipc", length, type, payload) and its answer's payload.
std::optional<QByteArray> SwayRequest(uint32_t type) {
  const char* path = std::getenv("SWAYSOCK");
  if (!path || !*path) return std::nullopt;
  sockaddr_un address{};
  if (std::strlen(path) >= sizeof(address.sun_path)) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // An answer takes well under a millisecond; a compositor that hangs must not hang the panel.
  const timeval limit{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  auto io = [fd](auto call, char* p, size_t n) {
    while (n > 0) {
      const ssize_t done = call(fd, p, n);
      if (done <= 0) return false;
      p += done;
      n -= static_cast<size_t>(done);
    }
    return true;
  };
  auto sendAll = [](int f, char* p, size_t n) { return send(f, p, n, MSG_NOSIGNAL); };
  auto recvAll = [](int f, char* p, size_t n) { return recv(f, p, n, 0); };
  char header[14] = {'i', '3', '-', 'i', 'p', 'c'};
  const uint32_t empty = 0;
  std::memcpy(header + 6, &empty, 4);
  std::memcpy(header + 10, &type, 4);
  std::optional<QByteArray> payload;
  uint32_t length = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      io(sendAll, header, sizeof header) && io(recvAll, header, sizeof header) &&
      std::memcmp(header, "i3-ipc", 6) == 0) {
    std::memcpy(&length, header + 6, 4);
    if (length < (1u << 24)) {
      QByteArray body(static_cast<qsizetype>(length), '\0');
      if (io(recvAll, body.data(), length)) payload = body;
    }
  }
  close(fd);
  return payload;
}

std::optional<QRect> SwayWorkArea(const QRect& screen) {
  constexpr uint32_t kGetWorkspaces = 1;
  const std::optional<QByteArray> answer = SwayRequest(kGetWorkspaces);
  if (!answer) return std::nullopt;
  std::optional<QRect> best;
  int bestArea = 0;
  for (const QJsonValue& value : QJsonDocument::fromJson(*answer).array()) {
    const QJsonObject workspace = value.toObject();
    if (!workspace.value(QStringLiteral("visible")).toBool()) continue;
    const QJsonObject r = workspace.value(QStringLiteral("rect")).toObject();
    const QRect rect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                     r.value(QStringLiteral("width")).toInt(),
                     r.value(QStringLiteral("height")).toInt());
    const QRect common = rect.intersected(screen);
    const int area = common.isEmpty() ? 0 : common.width() * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = common;
    }
  }
  return best;
}

}  // namespace

bool ChoosePlatform() {
  if (Set("QT_QPA_PLATFORM")) return true;
  if (Set("DISPLAY")) {
    // Xwayland may have gone while the compositor lives on: then its own platform.
    setenv("QT_QPA_PLATFORM", Set("WAYLAND_DISPLAY") ? "xcb;wayland" : "xcb", 1);
    return true;
  }
  if (Set("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    return true;
  }
  return false;
}

TPlacement Placement() {
  static const TPlacement placement = [] {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("wayland")) return TPlacement::ByCompositor;
    if (platform != QLatin1String("xcb")) return TPlacement::Exact;
    const std::string wm = WindowManagerName();
    if (wm == "wlroots wm" || wm == "Weston WM") return TPlacement::BypassWindowManager;
    return TPlacement::Exact;
  }();
  return placement;
}

std::optional<QRect> CompositorWorkArea(const QRect& screen) {
  // Asked at most every half second: the panel asks at every tick of its slide.
  static std::optional<QRect> cached;
  static QRect cachedFor;
  static std::chrono::steady_clock::time_point asked;
  const auto now = std::chrono::steady_clock::now();
  if (cachedFor != screen || now - asked > std::chrono::milliseconds(500)) {
    cached = SwayWorkArea(screen);
    cachedFor = screen;
    asked = now;
  }
  return cached;
}

}  // namespace tarvelo::session
