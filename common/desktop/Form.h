#pragma once
// A form: one top-level window with our own frame, carrying the controls. Backends:
// Form_win.cpp (Win32) and Form_qt.cpp (Qt 6 Widgets); the parts both share are in Form.cpp.
//
// What each backend does for the form's events (the rules themselves are in Form.cpp):
// - Pointer: for every pointer move over the window, and when the pointer leaves it, call
//   detail::FormAccess::PointerMoved(form, over) with over = IsBareSurface(form, x, y) for a
//   point of the client area that no shown child window (button, gauge) covers, false when the
//   pointer is over a child window, the frame, the caption bar, or left the window. Also after a
//   child is shown or hidden under a still pointer, as the system's synthetic moves do.
//   Win32: WM_MOUSEMOVE of the client window (+ TrackMouseEvent for WM_MOUSELEAVE), and
//   WM_MOUSEMOVE / WM_MOUSELEAVE of the children as "not bare".
// - Presses: a press of any mouse button on such a bare point calls
//   detail::FormAccess::MouseDown(form, button, x, y). Presses on children go to the children.
//   Win32: WM_LBUTTONDOWN / WM_RBUTTONDOWN / WM_MBUTTONDOWN of the client window.
// - Enter: a key press of Enter (Return or keypad Enter) while the form or one of its controls has
//   the keyboard focus calls detail::FormAccess::EnterPressed(form); Escape does nothing.
//   Win32: VK_RETURN in WM_KEYDOWN for the form's windows and their children (e.g. looked at in
//   the message loop before dispatch).
// - BeginWindowDrag(): Win32 ReleaseCapture() + SendMessage(frame, WM_SYSCOMMAND, 0xF012, 0);
//   Qt our own drag that follows the pointer until the button is released. In both the window's
//   rectangle goes through SnapToWorkArea (Snap.h) with MagneticSize() and the work area of the
//   display the window is on (Win32: in WM_MOVING, MonitorFromRect + GetMonitorInfoW rcWork).
//   Dragging by the caption bar snaps the same way. SetLeft/SetTop never snap.
// - Font: Tahoma with a character height of kFormFontPixels (8 pt at 96 dpi) for the form and all
//   its controls; Linux a common sans font at the same pixel size (see Form_qt.cpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Object.h"

namespace tarvelo {

namespace detail {
struct FormAccess;
}

class TButton;
class TLabel;

// Our own window frame, identical on both backends: 3 px border, 23 px caption bar.
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionHeight = 23;
inline constexpr int kFrameExtraWidth = 2 * kFrameBorder;
inline constexpr int kFrameExtraHeight = 2 * kFrameBorder + kCaptionHeight;
// The forms' font: character height in pixels.
inline constexpr int kFormFontPixels = 11;

enum class TMouseButton { Left, Right, Middle };

// X and Y in client coordinates.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, int X, int Y)>;

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;  // raised once, when the window is first shown
  TNotifyEvent OnDestroy;
  // Both only for the bare surface of the client area: the points no shown control covers (a
  // shown label counts as a control), not the frame or the caption bar. OnMouseEnter comes when
  // the pointer moves onto such a point from outside the window or from a control.
  TNotifyEvent OnMouseEnter;
  TMouseEvent OnMouseDown;  // any mouse button

  void SetCaption(const std::u16string& caption);
  std::u16string Caption() const;
  void AssignApplicationIcon();
  void SetStayOnTop(bool stayOnTop);
  void SetShowInTaskBar(bool show);

  // Outer rectangle (frame included) in screen coordinates, and the client area inside the frame.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  int ClientWidth() const;
  int ClientHeight() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  bool Visible() const;
  void Show();
  void Hide();

  // Hands the window to an interactive move with the pointer as the grip, as if the caption bar
  // had been pressed, until the mouse button is released. Meant for OnMouseDown.
  void BeginWindowDrag();
  // While the user drags the window, an edge that comes closer than this many pixels to the
  // matching edge of the work area snaps onto it; 0 (the default) switches it off.
  void SetMagneticSize(int pixels) { magneticSize_ = pixels; }
  int MagneticSize() const { return magneticSize_; }

  struct Impl;

 private:
  friend struct detail::FormAccess;
  friend class TButton;
  friend class TLabel;
  std::unique_ptr<Impl> impl_;
  // Portable state (Form.cpp).
  int magneticSize_ = 0;
  bool pointerOnBare_ = false;
  TButton* defaultButton_ = nullptr;
  std::vector<TLabel*> labels_;
};

}  // namespace tarvelo
