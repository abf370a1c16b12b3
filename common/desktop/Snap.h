#pragma once
// The magnetic edges of a dragged window, the same on both backends.
#include "desktop/Screen.h"

namespace tarvelo {

// window moved so that each of its edges that lies closer than distance pixels to the matching
// edge of workArea lies on it (left before right, top before bottom); its size is kept.
TRect SnapToWorkArea(const TRect& window, const TRect& workArea, int distance);

}  // namespace tarvelo
