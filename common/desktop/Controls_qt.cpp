// Timer and push button over QTimer and QPushButton; every handler runs guarded.
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/QtDesktop_p.h"
#include "desktop/Timer.h"

namespace tarvelo {

struct TTimer::Impl {
  QTimer timer;
  bool enabled = false;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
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

struct TButton::Impl {
  QPointer<QPushButton> button;  // owned by the form's client area
};

TButton::TButton(TForm* owner) : impl_(std::make_unique<Impl>()) {
  impl_->button = new QPushButton(detail::FormAccess::Of(*owner).client);
  // Explicitly hidden, so that showing the form does not show it.
  impl_->button->hide();
  QObject::connect(impl_->button, &QPushButton::clicked, [this] { Click(); });
}

TButton::~TButton() {
  delete impl_->button.data();
}

void TButton::SetCaption(const std::u16string& caption) {
  impl_->button->setText(ToQString(caption));
}

std::u16string TButton::Caption() const {
  return FromQString(impl_->button->text());
}

void TButton::SetBounds(int left, int top, int width, int height) {
  impl_->button->setGeometry(left, top, width, height);
}

void TButton::SetVisible(bool visible) {
  impl_->button->setVisible(visible);
}
// The button's own flag, as with a form not shown yet.
bool TButton::Visible() const {
  return !impl_->button->isHidden();
}

}  // namespace tarvelo
