#pragma once
// Win32 internals of the desktop layer, shared by the backend files (*_win.cpp) only.
#include <windows.h>

#include <functional>
#include <string>

#include "core/Win32Support_p.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"

namespace tarvelo {

// A form is a borderless popup (frame) that paints its own border and caption bar, and a child
// window inside it (client) that carries the form's controls.
struct TForm::Impl {
  TForm* owner = nullptr;
  HWND frame = nullptr;
  HWND client = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HWND closeTip = nullptr;   // the close box's tooltip, made soon after the box is first shown
  bool closeTipDue = false;  // its making is posted
  bool closeHot = false;
  bool closePressed = false;
};

namespace win {

// The frame style's colours at the GDI edge.
inline COLORREF Colour(TRgb c) {
  return RGB(c.r, c.g, c.b);
}

inline void FillSolid(HDC dc, const RECT& r, TRgb c) {
  HBRUSH brush = CreateSolidBrush(Colour(c));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A vertical gradient, line by line: top's colour in the first line, bottom's in the last.
inline void FillGradient(HDC dc, const RECT& r, TRgb top, TRgb bottom) {
  const int rows = r.bottom - r.top;
  for (int y = 0; y < rows; ++y) {
    auto mix = [y, rows](int a, int b) {
      return static_cast<uint8_t>(rows > 1 ? a + (b - a) * y / (rows - 1) : a);
    };
    FillSolid(dc, RECT{r.left, r.top + y, r.right, r.top + y + 1},
              TRgb{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
  }
}

// Registers our window classes and creates the hidden window for our own messages, once.
void EnsureDesktop();

// The message-only window that receives timer ticks and our private messages.
HWND InternalWindow();

// Queues fn to run on the main thread and returns at once; callable from any thread once the
// desktop exists. The main thread runs it wherever it handles messages, also inside modal loops.
// False when the queue refuses it (it is then never run).
bool PostToMainThread(std::function<void()> fn);

// The window class of the gauge (Gauge_win.cpp), which the client window keeps at its size.
inline constexpr wchar_t kGaugeClass[] = L"TarveloGauge";

// The forms' font (Tahoma, kFormFontPixels), and the same with the caption's weight.
HFONT FormFont();
HFONT CaptionFont();

// Paints one of our push buttons (owner-drawn), for WM_DRAWITEM of the client window.
void DrawButton(const DRAWITEMSTRUCT& item);

// The form that hwnd belongs to (its frame, its client window or a control on it), or nullptr.
TForm* FormOfWindow(HWND hwnd);
// For a control window on a form's client area: the pointer over it is not on bare surface.
void WatchPointerOver(HWND control);
// Once the current message is done, looks again whether the pointer is on the form's bare
// surface: after a control under a still pointer was shown, hidden or moved, or the form moved.
void RecheckPointer(const TForm& form);
// Raises the form's first activation once the messages queued before it are handled. Posted to
// the form's own frame window, so it goes with the window when the form is destroyed first.
void PostActivation(const TForm& form);

// Tests only: the next arming of a directory watch fails at this step, as if the system had
// refused it (out of memory), to show that arming then raises and leaks nothing.
enum class TWatchArmFault { None, StopEvent, HandledEvent, Thread };
void FailNextWatchArming(TWatchArmFault step);

}  // namespace win
}  // namespace tarvelo
