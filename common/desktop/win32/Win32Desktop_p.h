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

// Tahoma, 11 pixels: the forms' font.
HFONT FormFont();

// Paints one of our push buttons (owner-drawn), for WM_DRAWITEM of the client window.
void DrawButton(const DRAWITEMSTRUCT& item);

// The form that hwnd belongs to (its frame, its client window or a control on it), or nullptr.
TForm* FormOfWindow(HWND hwnd);
// For a control window on a form's client area: the pointer over it is not on bare surface.
void WatchPointerOver(HWND control);
// Once the current message is done, looks again whether the pointer is on the form's bare
// surface: after a control under a still pointer was shown, hidden or moved, or the form moved.
void RecheckPointer(const TForm& form);

// Tests only: the next arming of a directory watch fails at this step, as if the system had
// refused it (out of memory), to show that arming then raises and leaks nothing.
enum class TWatchArmFault { None, StopEvent, HandledEvent, Thread };
void FailNextWatchArming(TWatchArmFault step);

}  // namespace win
}  // namespace tarvelo
