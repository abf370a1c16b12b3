#include <windows.h>

#include "Programs.h"
#include "ShownWindow.h"
#include "Text.h"

namespace tarvelo::test {

struct ShownWindow::Impl {
  std::wstring caption;
};

ShownWindow::ShownWindow(const std::string& caption) : impl_(std::make_unique<Impl>()) {
  const std::u16string c = FromUtf8(caption);
  impl_->caption.assign(c.begin(), c.end());
}

ShownWindow::~ShownWindow() = default;

// The window may live for a few milliseconds only: look every millisecond.
std::optional<WindowRect> ShownWindow::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    HWND hwnd = FindWindowW(nullptr, impl_->caption.c_str());
    RECT r;
    if (hwnd && IsWindowVisible(hwnd) && GetWindowRect(hwnd, &r)) {
      return WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    Sleep(1);
  }
  return std::nullopt;
}

int ShownWindow::ScreenWidth() const {
  return GetSystemMetrics(SM_CXSCREEN);
}
int ShownWindow::ScreenHeight() const {
  return GetSystemMetrics(SM_CYSCREEN);
}

}  // namespace tarvelo::test
