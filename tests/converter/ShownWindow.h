#pragma once
// Sees, from outside its program, a top-level window being shown and reports where it was shown.
// It may be on screen for a moment only, so the watch starts before the program does.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tarvelo::test {

struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;  // outer rectangle, screen coordinates
};

class ShownWindow {
 public:
  explicit ShownWindow(const std::string& caption);  // caption in UTF-8
  ~ShownWindow();
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

  // The rectangle the window had when it was first shown, once that has happened.
  std::optional<WindowRect> Wait(std::chrono::milliseconds timeout);

  int ScreenWidth() const;
  int ScreenHeight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::test
