#include <windows.h>

#include "Programs.h"
#include "ShownWindow.h"
#include "core/Text.h"

namespace tarvelo::test {

struct ShownWindow::Impl {
  std::wstring caption;
};

ShownWindow::ShownWindow(const std::string& caption) : impl_(std::make_unique<Impl>()) {
  const std::u16string c = FromUtf8(caption);
  impl_->caption.assign(c.begin(), c.end());
}

ShownWindow::~ShownWindow() = default;

// The window may be on screen for a few milliseconds only. Once it exists (hidden, from its
// program's start-up on), it is watched without pause; its rectangle counts only when the window
// was visible both before and after reading it, so that a rectangle read while the hidden window
// was still being placed is never taken for the shown one.
std::optional<WindowRect> ShownWindow::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    HWND hwnd = FindWindowW(nullptr, impl_->caption.c_str());
    if (!hwnd) {
      Sleep(1);
      continue;
    }
    RECT r;
    if (IsWindowVisible(hwnd) && GetWindowRect(hwnd, &r) && IsWindowVisible(hwnd)) {
      return WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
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
