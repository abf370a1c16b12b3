/*
 * Moves a rectangle onto nearby work area edges, deciding each axis on its own, so a corner can
 * snap both ways.
 */
#include "desktop/Snap.h"

#include <cstdlib>

namespace tarvelo {

TRect SnapToWorkArea(const TRect& window, const TRect& workArea, int distance) {
  const int w = window.Right - window.Left, h = window.Bottom - window.Top;
  int left = window.Left, top = window.Top;
  // Strictly less, so a distance of 0 never snaps.
  if (std::abs(window.Left - workArea.Left) < distance) {
    left = workArea.Left;
  } else if (std::abs(window.Right - workArea.Right) < distance) {
    // With width 300, right edge 1912, work area right 1920 and distance 10, the gap of 8 snaps
    // left to 1620.
    left = workArea.Right - w;
  }
  if (std::abs(window.Top - workArea.Top) < distance) {
    top = workArea.Top;
  } else if (std::abs(window.Bottom - workArea.Bottom) < distance) {
    top = workArea.Bottom - h;
  }
  return TRect{left, top, left + w, top + h};
}

}  // namespace tarvelo
