#pragma once
// The application object of the desktop layer: the least that the two programs' handlers need of
// it. Backends: win32/Application_win.cpp (Win32) and qt/Application_qt.cpp (Qt 6 Widgets).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Form.h"

namespace tarvelo {

namespace detail {
struct ApplicationAccess;
}

class TApplication {
 public:
  static TApplication& Instance();

  void Initialize();
  // Before Initialize: the program shows no window of its own, only boxes. Where a window system
  // is a connection that wakes the program (X11, Wayland), it is made only to show a box, so that
  // an idle program never wakes and runs on without a display.
  void SetWindowless(bool windowless) { windowless_ = windowless; }
  bool Windowless() const { return windowless_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }
  void SetMainFormOnTaskBar(bool onTaskBar) { mainFormOnTaskBar_ = onTaskBar; }
  bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
  void SetTitle(std::u16string title) { title_ = std::move(title); }
  const std::u16string& Title() const { return title_; }

  // Constructs the form; the first one is the main form. Its OnCreate runs inside, guarded by the
  // general error handler (an error ends OnCreate, not the program).
  template <class F>
  F* CreateForm() {
    auto form = std::make_unique<F>();
    F* raw = form.get();
    AdoptForm(std::move(form));
    Guard([raw] {
      if (raw->OnCreate) raw->OnCreate(raw);
    });
    return raw;
  }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Shows the main form (unless told not to), raises its first activation once, and handles
  // messages until a quit request is taken. Destroys the forms (OnDestroy) before it returns.
  void Run();

  // The quit request: the caller's handler runs on; the main loop ends at its next turn. A modal
  // box or dialog that is open stays open until the user closes it.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every pending message/event and returns when none is left.
  void ProcessMessages();

  // Runs fn; an error escaping it is shown in an error box (error icon, caption = title).
  void Guard(const std::function<void()>& fn);
  void ShowException(const std::u16string& message);

 private:
  friend struct detail::ApplicationAccess;
  TApplication() = default;
  void AdoptForm(std::unique_ptr<TForm> form);

  std::u16string title_;
  bool showMainForm_ = true;
  bool windowless_ = false;
  bool mainFormOnTaskBar_ = false;
  bool terminated_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
};

inline TApplication& Application() {
  return TApplication::Instance();
}

// A modal box with the text and one OK button, captioned with the application title, centred on
// the screen. Returns when the user has closed it.
void ShowMessage(const std::u16string& text);

}  // namespace tarvelo
