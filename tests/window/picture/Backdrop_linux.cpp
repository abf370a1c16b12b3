/*
 * Covers the primary screen with a diagonal gradient and a dark strip below the work area.
 */
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "Backdrop.h"

namespace {

class Backdrop : public QWidget {
 public:
  Backdrop()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient shade(rect().topLeft(), rect().bottomRight());
    shade.setColorAt(0.0, QColor(0x3b, 0x5f, 0x86));
    shade.setColorAt(1.0, QColor(0x1d, 0x33, 0x4f));
    p.fillRect(rect(), shade);
    // Where the work area ends, a task bar would be.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::bottom() is the last row inside: on a 1080-row screen with 40 rows reserved below,
    // 1039 < 1079, so the strip starts at 1040 and is 40 high.
    if (area.bottom() < rect().bottom()) {
      p.fillRect(QRect(0, area.bottom() + 1, width(), rect().bottom() - area.bottom()),
                 QColor(0x14, 0x1c, 0x27));
    }
  }
};

}  // namespace

void ShowBackdrop() {
  // Has no parent and is kept until the process ends.
  auto* backdrop = new Backdrop;
  backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
  backdrop->show();
}
