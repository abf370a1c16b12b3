// Win32 timers (SetTimer on our hidden window, so ticks also arrive inside modal loops) and push
// buttons (BUTTON children of a form's client window).
#include <windows.h>

#include <map>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Timer.h"
#include "desktop/Win32Desktop_p.h"

namespace tarvelo {

struct TTimer::Impl {
  TTimer* owner = nullptr;
  UINT_PTR id = 0;
  int interval = 1000;
  bool enabled = false;
};

struct TButton::Impl {
  TButton* owner = nullptr;
  HWND hwnd = nullptr;
  std::u16string caption;
};

namespace win {
namespace {

std::map<UINT_PTR, TTimer::Impl*>& Timers() {
  static std::map<UINT_PTR, TTimer::Impl*> timers;
  return timers;
}

UINT_PTR NextTimerId() {
  static UINT_PTR next = 0;
  return ++next;
}

void Restart(TTimer::Impl& t) {
  KillTimer(InternalWindow(), t.id);
  if (t.enabled && t.interval > 0) SetTimer(InternalWindow(), t.id, t.interval, nullptr);
}

}  // namespace

// Called for WM_TIMER of our hidden window. A handler may destroy its own timer, so the timer is
// looked up for every tick.
void TimerTick(UINT_PTR id) {
  auto it = Timers().find(id);
  if (it == Timers().end() || !it->second->enabled) return;
  TTimer* timer = it->second->owner;
  Application().Guard([timer] {
    if (timer->OnTimer) timer->OnTimer(timer);
  });
}

void ButtonClicked(HWND button) {
  auto* impl = reinterpret_cast<TButton::Impl*>(GetWindowLongPtrW(button, GWLP_USERDATA));
  if (impl) impl->owner->Click();
}

}  // namespace win

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->id = win::NextTimerId();
  win::Timers()[impl_->id] = impl_.get();
}

TTimer::~TTimer() {
  KillTimer(win::InternalWindow(), impl_->id);
  win::Timers().erase(impl_->id);
}

void TTimer::SetInterval(int ms) {
  if (ms == impl_->interval) return;
  impl_->interval = ms;
  win::Restart(*impl_);
}

int TTimer::Interval() const {
  return impl_->interval;
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == impl_->enabled) return;
  impl_->enabled = enabled;
  win::Restart(*impl_);
}

bool TTimer::Enabled() const {
  return impl_->enabled;
}

TButton::TButton(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->hwnd = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 75,
                                25, detail::FormAccess::Of(*owner).client, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  SendMessageW(impl_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win::FormFont()), FALSE);
}

TButton::~TButton() {
  if (Default()) SetDefault(false);
  if (IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

void TButton::SetCaption(const std::u16string& caption) {
  impl_->caption = caption;
  SetWindowTextW(impl_->hwnd, win::Wide(caption).c_str());
}

std::u16string TButton::Caption() const {
  return impl_->caption;
}

void TButton::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(impl_->hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TButton::SetVisible(bool visible) {
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool TButton::Visible() const {
  return (GetWindowLongPtrW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace tarvelo
