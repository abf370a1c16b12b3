/*
 * Shows a screen-sized popup behind the other windows without activating it; its window procedure
 * paints a vertical gradient and a dark strip below the work area.
 */
#include <windows.h>

#include "Backdrop.h"

namespace {

LRESULT CALLBACK BackdropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // TRIVERTEX channels have 16 bits, so the 8-bit value 0x3b is written as 0x3b00.
    TRIVERTEX v[2] = {{0, 0, 0x3b00, 0x5f00, 0x8600, 0},
                      {r.right, r.bottom, 0x1d00, 0x3300, 0x4f00, 0}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    // Where the work area ends, a task bar would be.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // RECT::bottom is exclusive, so a work area ending at 1040 of 1080 gives a bar from row 1040
    // through 1079.
    if (area.bottom < r.bottom) {
      RECT bar{r.left, area.bottom, r.right, r.bottom};
      HBRUSH brush = CreateSolidBrush(RGB(0x14, 0x1c, 0x27));
      FillRect(dc, &bar, brush);
      DeleteObject(brush);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void ShowBackdrop() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = BackdropProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TarveloBackdrop";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"TarveloBackdrop", L"", WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  // Done while the window is still hidden, so it first appears at the bottom; the flags make the
  // zero position and size ignored.
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}
