// The primary screen's size and the work areas, from Qt's screens.
#include <QGuiApplication>
#include <QScreen>

#include "desktop/Application_p.h"
#include "desktop/Screen.h"

namespace tarvelo {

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
  // Below zero, so the first screen listed wins even without overlap; on a tie the earlier one
  // stays.
  int bestArea = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(rect);
    const int area = common.isEmpty() ? 0 : common.width() * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  // The window overlaps no screen or has no size: its centre decides, if a screen lies there.
  if (bestArea == 0) {
    if (QScreen* at = QGuiApplication::screenAt(rect.center())) best = at;
  }
  if (!best) return {};
  const QRect r = best->availableGeometry();
  // Right and Bottom are exclusive: x 0 and width 1920 give 1920, where QRect::right() gives 1919.
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

TRect WorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  QRect r = screen->availableGeometry();
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

}  // namespace tarvelo
