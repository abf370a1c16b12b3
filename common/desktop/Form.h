#pragma once
// A form: one top-level window with our own frame, carrying the controls, all in the forms' font
// (kFormFontPixels high). The rules for the pointer, presses, Enter and the drag are portable
// (Form.cpp); what a backend reports for them is described at detail::FormAccess
// (Application_p.h). Backends: win32/Form_win.cpp, qt/Form_qt.cpp.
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

struct TRect;
// The close box's rectangle in window coordinates (frame included) for a window this wide: at the
// caption bar's right end, centred in its height above the bar's last line.
TRect CloseBoxRect(int outerWidth);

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
  // The close box: a cross at the caption bar's right end, hidden until SetCloseBox shows it, with
  // hint as its tooltip. A left press released on it raises OnCloseBoxClick; the caption bar
  // does not drag from it.
  TNotifyEvent OnCloseBoxClick;
  void SetCloseBox(bool shown, const std::u16string& hint = u"");
  bool CloseBoxShown() const { return closeBoxShown_; }
  const std::u16string& CloseBoxHint() const { return closeBoxHint_; }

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
  bool closeBoxShown_ = false;
  std::u16string closeBoxHint_;
  void UpdateCloseBox();  // backend: repaint the bar, set the tooltip
  std::vector<TLabel*> labels_;
};

}  // namespace tarvelo
