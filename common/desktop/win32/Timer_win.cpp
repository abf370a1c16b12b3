// Win32 timers: SetTimer on our hidden window, so that ticks also arrive inside modal loops.
#include <windows.h>

#include <map>

#include "desktop/Application.h"
#include "desktop/Timer.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {

struct TTimer::Impl {
  TTimer* owner = nullptr;
  UINT_PTR id = 0;
  int interval = 1000;
  bool enabled = false;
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

}  // namespace tarvelo
