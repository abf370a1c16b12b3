// Timer, push button, gauge and label over QTimer, QPushButton, a painted QWidget and QLabel;
// every handler runs guarded.
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/Label.h"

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
  // Connected without a receiver object, so the connection lasts as long as its sender, the QTimer
  // in impl_. That timer goes with this object, which keeps the captured pointer valid for as long
  // as ticks come.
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
  // start() on a running QTimer begins the interval anew. Returning here lets a repeated
  // SetEnabled(true) leave the next tick at its time.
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
  // Turns null by itself when Qt deletes the widget along with its parent, so the delete in the
  // destructor then does nothing.
  QPointer<QPushButton> button;  // owned by the form's client area
};

TButton::TButton(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->button = new QPushButton(detail::FormAccess::Of(*owner).client);
  // Explicitly hidden, so that showing the form does not show it.
  impl_->button->hide();
  QObject::connect(impl_->button, &QPushButton::clicked, [this] { Click(); });
}

TButton::~TButton() {
  // Comes before the delete: it clears the form's pointer to this button, and ShowAsDefault still
  // needs the widget for that.
  if (Default()) SetDefault(false);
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

void TButton::ShowAsDefault(bool isDefault) {
  impl_->button->setDefault(isDefault);
}

namespace {

QColor ToQColor(TRgb c) {
  return QColor(c.r, c.g, c.b);
}

// Follows the size of its parent, the form's client area.
class GaugeWidget : public QWidget {
 public:
  GaugeWidget(QWidget* parent, const TGauge* gauge) : QWidget(parent), gauge_(gauge) {
    // Promises Qt that paintEvent covers every pixel, so the background is not erased first. The
    // fill of the whole rect() there keeps that promise, even when the gauge is too small for a
    // track.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    const TGaugeStyle& style = kGaugeStyle;
    QPainter p(this);
    p.fillRect(rect(), ToQColor(kFrameStyle.client));
    const QRect frame = rect().adjusted(style.inset, style.inset, -style.inset, -style.inset);
    // Three pixels are the least that leave room inside the border: at a width of 3 the border
    // takes one on each side and inner is 1 wide.
    if (frame.width() < 3 || frame.height() < 3) return;
    p.fillRect(frame, ToQColor(style.border));
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    p.fillRect(inner, ToQColor(style.track));
    const int filled = GaugeFillWidth(gauge_->Value(), inner.width());
    if (filled <= 0) return;
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, ToQColor(style.fillTop));
    shade.setColorAt(1.0, ToQColor(style.fillBottom));
    p.fillRect(bar, shade);
    p.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), ToQColor(style.fillHighlight));
  }

 private:
  const TGauge* gauge_;
};

}  // namespace

struct TGauge::Impl {
  QPointer<GaugeWidget> widget;  // owned by the form's client area
};

TGauge::TGauge(TForm* owner) : impl_(std::make_unique<Impl>()) {
  // Not hidden, unlike a new button: a gauge made before its form is shown appears together with
  // it.
  impl_->widget = new GaugeWidget(detail::FormAccess::Of(*owner).client, this);
}

TGauge::~TGauge() {
  delete impl_->widget.data();
}

void TGauge::SetVisible(bool visible) {
  impl_->widget->setVisible(visible);
}

bool TGauge::Visible() const {
  return !impl_->widget->isHidden();
}

void TGauge::ValueChanged() {
  // Queues a paint for the event loop; several changes before its next turn end in one paint, with
  // the latest value.
  impl_->widget->update();
}

void TGauge::Repaint() {
  // Paints before it returns, so the bar moves even while a handler keeps the event loop waiting.
  impl_->widget->repaint();
}

struct TLabel::Impl {
  QPointer<QLabel> label;  // owned by the form's client area
};

TLabel::TLabel(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->label = new QLabel(detail::FormAccess::Of(*owner).client);
  // Without this Qt guesses the format, and a caption that looks like HTML would be shown
  // formatted, without its tags.
  impl_->label->setTextFormat(Qt::PlainText);
  impl_->label->setContentsMargins(0, 0, 0, 0);
  impl_->label->setMargin(0);
  impl_->label->setIndent(0);
  // Drawn on the form's surface: the form decides what a pointer over it means.
  impl_->label->setAttribute(Qt::WA_TransparentForMouseEvents);
  impl_->label->adjustSize();
  detail::FormAccess::AddLabel(*owner_, this);
}

TLabel::~TLabel() {
  // The form's list holds a plain pointer, so the label leaves it while its widget can still
  // answer for its bounds.
  detail::FormAccess::RemoveLabel(*owner_, this);
  delete impl_->label.data();
}

void TLabel::SetCaption(const std::u16string& caption) {
  impl_->label->setText(ToQString(caption));
  // A new text does not resize the label by itself; without this a longer caption would be cut
  // off.
  impl_->label->adjustSize();
}

std::u16string TLabel::Caption() const {
  return FromQString(impl_->label->text());
}

void TLabel::SetPosition(int left, int top) {
  impl_->label->move(left, top);
}

int TLabel::Left() const {
  return impl_->label->x();
}
int TLabel::Top() const {
  return impl_->label->y();
}
int TLabel::Width() const {
  return impl_->label->width();
}
int TLabel::Height() const {
  return impl_->label->height();
}

void TLabel::SetVisible(bool visible) {
  impl_->label->setVisible(visible);
}

bool TLabel::Visible() const {
  return !impl_->label->isHidden();
}

}  // namespace tarvelo
