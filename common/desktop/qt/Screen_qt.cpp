// The primary screen's size and the work areas, from Qt's screens (and, where the X server
// announces no work area, from the compositor).
#include <QGuiApplication>
#include <QScreen>

#include "desktop/Application_p.h"
#include "desktop/Screen.h"
#include "desktop/qt/Session_p.h"

namespace tarvelo {
namespace {

// The X server's work area, else (where it announces none) the compositor's.
TRect UsableArea(const QScreen& screen) {
  QRect r = screen.availableGeometry();
  if (r == screen.geometry()) {
    if (const std::optional<QRect> usable = session::CompositorWorkArea(r)) r = *usable;
  }
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

}  // namespace

// The queries ask Qt afresh at each call; without a screen they give 0 or a default TRect.
int ScreenWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int ScreenHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

TRect detail::WorkAreaOf(const TRect& window) {
  const QRect rect(window.Left, window.Top, window.Right - window.Left, window.Bottom - window.Top);
  QScreen* best = QGuiApplication::primaryScreen();
  int bestArea = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(rect);
    const int area = common.isEmpty() ? 0 : common.width() * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  if (bestArea == 0) {
    if (QScreen* at = QGuiApplication::screenAt(rect.center())) best = at;
  }
  if (!best) return {};
  return UsableArea(*best);
}

TRect WorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return UsableArea(*screen);
}

}  // namespace tarvelo
