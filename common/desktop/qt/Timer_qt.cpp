// The timer over QTimer; its handler runs guarded.
#include <QTimer>

#include "desktop/Application.h"
#include "desktop/Timer.h"

namespace tarvelo {

// Each timeout calls OnTimer, if set, through the application's Guard; the flag here answers
// Enabled().
struct TTimer::Impl {
  QTimer timer;
  bool enabled = false;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  // Sets one second without starting; SetEnabled(true) does that.
  impl_->timer.setInterval(1000);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    Application().Guard([this] {
      if (OnTimer) OnTimer(this);
    });
  });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms) {
  impl_->timer.setInterval(ms);
}
int TTimer::Interval() const {
  return impl_->timer.interval();
}

void TTimer::SetEnabled(bool enabled) {
  // QTimer::start() restarts a running timer, so enabling twice would put off the next tick.
  if (enabled == impl_->enabled) return;
  impl_->enabled = enabled;
  if (enabled) {
    impl_->timer.start();
  } else {
    impl_->timer.stop();
  }
}

bool TTimer::Enabled() const {
  return impl_->enabled;
}

}  // namespace tarvelo
