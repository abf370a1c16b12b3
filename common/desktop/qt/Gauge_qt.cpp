// The gauge: a QWidget that paints itself over the form's whole client area.
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include "desktop/Application_p.h"
#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {

namespace {

// Follows the size of its parent, the form's client area.
class GaugeWidget : public QWidget {
 public:
  GaugeWidget(QWidget* parent, const TGauge* gauge) : QWidget(parent), gauge_(gauge) {
    // Qt no longer clears the background, so paintEvent must cover the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(parent->rect());
    // A child gets no event when its parent is resized, so the parent's own events are watched.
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
    // A frame 2 pixels wide would leave an inner width of 2 - 2 = 0; from 3 on, one pixel of track
    // remains.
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
  // Turns null when the client area deletes the widget first; the destructor's delete then does
  // nothing.
  QPointer<GaugeWidget> widget;  // owned by the form's client area
};

TGauge::TGauge(TForm* owner) : impl_(std::make_unique<Impl>()) {
  impl_->widget = new GaugeWidget(detail::FormAccess::Of(*owner).client, this);
}

TGauge::~TGauge() {
  delete impl_->widget.data();
}

void TGauge::SetVisible(bool visible) {
  impl_->widget->setVisible(visible);
}

bool TGauge::Visible() const {
  // Reads the widget's own flag, so a gauge set visible counts as visible before its form is
  // shown.
  return !impl_->widget->isHidden();
}

void TGauge::ValueChanged() {
  // Only queues a paint, so several changes in a row are drawn once.
  impl_->widget->update();
}

void TGauge::Repaint() {
  // Paints before returning, so a visible gauge moves even while the caller holds up the event
  // loop.
  impl_->widget->repaint();
}

}  // namespace tarvelo
