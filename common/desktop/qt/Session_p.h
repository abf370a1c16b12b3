#pragma once
// What the desktop session offers the Qt backend: which of Qt's platforms the programs use, how
// the compositor or window manager treats the positions we give a window, and the work area where
// the X server announces none. Only the files in qt/ include this.
#include <QRect>
#include <optional>

namespace tarvelo::session {

// Picks Qt's platform before the application object exists, unless QT_QPA_PLATFORM names one:
// X11 wherever an X server is there (also Xwayland beside a Wayland compositor, where a window
// may be placed), else native Wayland. False when there is no display of either kind.
bool ChoosePlatform();

enum class TPlacement {
  Exact,                // an X server without a window manager, or one that honours positions
  BypassWindowManager,  // Xwayland of a compositor that re-places X windows (wlroots, weston)
  ByCompositor,         // native Wayland: the compositor places windows; moves are ignored
};
TPlacement Placement();

// The usable area of the screen at the given point as the compositor tells it, where the X server
// announces no work area (sway's IPC); nothing where it does not.
std::optional<QRect> CompositorWorkArea(const QRect& screen);

}  // namespace tarvelo::session
