// The Win32 gauge: a child window of the form's client area, kept at its size by the client
// window (WM_SIZE, Form_win.cpp), that paints kGaugeStyle in WM_PAINT (not the common controls'
// progress bar: its look and animation differ). Repaint() redraws at once (RDW_UPDATENOW), also
// while messages wait.
#include <windows.h>

#include "desktop/Application_p.h"
#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace {

// kGaugeStyle: the client colour around a track with a one-pixel border, the filled part a
// vertical gradient with a lighter first line. Drawn off-screen first, so that a gauge repainted
// 20 times a second does not flicker.
void PaintGauge(HDC target, const RECT& r, int value) {
  const TGaugeStyle& style = kGaugeStyle;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

  win::FillSolid(dc, RECT{0, 0, w, h}, kFrameStyle.client);
  const RECT frame{style.inset, style.inset, w - style.inset, h - style.inset};
  if (frame.right - frame.left >= 3 && frame.bottom - frame.top >= 3) {
    win::FillSolid(dc, frame, style.border);
    const RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    win::FillSolid(dc, inner, style.track);
    const int filled = GaugeFillWidth(value, inner.right - inner.left);
    if (filled > 0) {
      const RECT bar{inner.left, inner.top, inner.left + filled, inner.bottom};
      win::FillGradient(dc, bar, style.fillTop, style.fillBottom);
      win::FillSolid(dc, RECT{bar.left, bar.top, bar.right, bar.top + 1}, style.fillHighlight);
    }
  }
  BitBlt(target, r.left, r.top, w, h, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

LRESULT CALLBACK GaugeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* gauge = reinterpret_cast<const TGauge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      PaintGauge(dc, r, gauge ? gauge->Value() : 0);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      // Covers the client area while shown: the pointer over it is not on bare surface.
      if (TForm* form = win::FormOfWindow(hwnd)) detail::FormAccess::PointerMoved(*form, false);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterGaugeClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = GaugeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = win::kGaugeClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

struct TGauge::Impl {
  TForm* owner = nullptr;
  HWND hwnd = nullptr;
};

TGauge::TGauge(TForm* owner) : impl_(std::make_unique<Impl>()) {
  RegisterGaugeClass();
  impl_->owner = owner;
  HWND client = detail::FormAccess::Of(*owner).client;
  RECT r{};
  GetClientRect(client, &r);
  // Fills the client area; the client window keeps it so when it is resized (Form_win.cpp).
  impl_->hwnd = CreateWindowExW(0, win::kGaugeClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                                r.bottom, client, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Below the controls made after it, whatever the order of creation.
  SetWindowPos(impl_->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TGauge::~TGauge() {
  if (IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

void TGauge::SetVisible(bool visible) {
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  win::RecheckPointer(*impl_->owner);
}

bool TGauge::Visible() const {
  return (GetWindowLongPtrW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TGauge::ValueChanged() {
  InvalidateRect(impl_->hwnd, nullptr, FALSE);
}

void TGauge::Repaint() {
  RedrawWindow(impl_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace tarvelo
