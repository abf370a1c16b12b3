// The primary screen's size and the work areas, from the system's metrics.
#include <windows.h>

#include "desktop/Application_p.h"
#include "desktop/Screen.h"

namespace tarvelo {

int ScreenWidth() {
  return GetSystemMetrics(SM_CXSCREEN);
}
int ScreenHeight() {
  return GetSystemMetrics(SM_CYSCREEN);
}

TRect WorkArea() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return TRect{r.left, r.top, r.right, r.bottom};
}

// Takes the monitor that window overlaps most or, when it lies off every screen, the nearest one;
// if that monitor cannot be queried, the primary screen's work area stands in.
TRect detail::WorkAreaOf(const TRect& window) {
  const RECT r{window.Left, window.Top, window.Right, window.Bottom};
  MONITORINFO mi{};
  // GetMonitorInfoW fails unless the size is set beforehand.
  mi.cbSize = sizeof(mi);
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return WorkArea();
  return TRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

}  // namespace tarvelo
