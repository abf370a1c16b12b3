#pragma once
// A form: one top-level window with our own frame, carrying the controls. Backends:
// Form_win.cpp (Win32) and Form_qt.cpp (Qt 6 Widgets).
#include <functional>
#include <memory>
#include <string>

#include "desktop/Object.h"

namespace tarvelo {

namespace detail {
struct FormAccess;
}

// Our own window frame, identical on both backends: 3 px border, 23 px caption bar.
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionHeight = 23;
inline constexpr int kFrameExtraWidth = 2 * kFrameBorder;
inline constexpr int kFrameExtraHeight = 2 * kFrameBorder + kCaptionHeight;

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;  // raised once, when the window is first shown
  TNotifyEvent OnDestroy;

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

  struct Impl;

 private:
  friend struct detail::FormAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
