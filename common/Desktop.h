#pragma once
// The desktop layer: the least of an application object, forms, timers and buttons that the two
// programs' handlers need. Backends: Desktop_win.cpp (Win32) and Desktop_linux.cpp (Qt 6 Widgets).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;

// Our own window frame, identical on both backends: 3 px border, 23 px caption bar.
inline constexpr int kFrameExtraWidth = 6;
inline constexpr int kFrameExtraHeight = 29;

class TApplication {
 public:
  static TApplication& Instance();

  void Initialize();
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
  // Tests only: lets one process run the application again after Run() has returned.
  void ResetForTests() {
    terminated_ = false;
    showMainForm_ = true;
  }

  // Handles every pending message/event and returns when none is left.
  void ProcessMessages();

  // Runs fn; an error escaping it is shown in an error box (error icon, caption = title).
  void Guard(const std::function<void()>& fn);
  void ShowException(const std::u16string& message);

  // Backend helpers: OnActivate through Guard; OnDestroy of every form (last first), then delete.
  void RaiseActivation(TForm* form);
  void DestroyForms();

 private:
  TApplication() = default;
  void AdoptForm(std::unique_ptr<TForm> form);

  std::u16string title_;
  bool showMainForm_ = true;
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
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A message-based timer of the main thread; ticks arrive only while messages are handled.
class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  TNotifyEvent OnTimer;
  void SetInterval(int ms);  // default 1000
  int Interval() const;
  void SetEnabled(bool enabled);  // switching on starts a fresh interval
  bool Enabled() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A push button on a form. The converter's ProcessButton is never shown and clicked by program.
class TButton : public TObject {
 public:
  explicit TButton(TForm* owner);
  ~TButton() override;
  TButton(const TButton&) = delete;
  TButton& operator=(const TButton&) = delete;

  TNotifyEvent OnClick;
  void SetCaption(const std::u16string& caption);
  std::u16string Caption() const;
  void SetBounds(int left, int top, int width, int height);
  void SetVisible(bool visible);
  bool Visible() const;
  void Click();  // runs OnClick as a user's click would

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The whole primary screen, and its work area (the desktop without the task bar).
int ScreenWidth();
int ScreenHeight();
TRect WorkArea();

}  // namespace tarvelo
