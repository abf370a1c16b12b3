// The form: a borderless top-level window that draws its own frame and caption bar, so that the
// outer size is the same under every window manager (and without one).
#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Form.h"
#include "desktop/QtDesktop_p.h"

namespace tarvelo {
namespace {

constexpr int kIconSize = 16;

const QIcon& ApplicationIcon() {
  static const QIcon icon(QStringLiteral(":/tarvelo.png"));
  return icon;
}

class FrameWindow : public QWidget {
 public:
  FrameWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect outer = rect();

    // Border: a dark outline with two lighter lines inside it.
    p.fillRect(outer, QColor(0x6d, 0x7b, 0x8d));
    p.fillRect(outer.adjusted(1, 1, -1, -1), QColor(0xc9, 0xd2, 0xde));
    p.fillRect(outer.adjusted(2, 2, -2, -2), QColor(0xe4, 0xe9, 0xef));

    const QRect bar(kFrameBorder, kFrameBorder, width() - 2 * kFrameBorder, kCaptionHeight);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, QColor(0xf7, 0xf9, 0xfb));
    shade.setColorAt(1.0, QColor(0xd3, 0xda, 0xe4));
    p.fillRect(bar, shade);
    p.setPen(QColor(0xa8, 0xb4, 0xc4));
    p.drawLine(bar.left(), bar.bottom(), bar.right(), bar.bottom());

    int textLeft = bar.left() + 5;
    const QIcon icon = windowIcon();
    if (!icon.isNull()) {
      icon.paint(&p, bar.left() + 4, bar.top() + (bar.height() - kIconSize) / 2, kIconSize,
                 kIconSize);
      textLeft += kIconSize + 4;
    }
    QFont captionFont = font();
    captionFont.setBold(true);
    p.setFont(captionFont);
    p.setPen(QColor(0x1e, 0x39, 0x5b));
    const QRect textRect(textLeft, bar.top(), std::max(0, bar.right() - textLeft - 4),
                         bar.height() - 1);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
  }
};

}  // namespace

void TForm::Impl::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // A tool window has no task-bar button.
  if (!showInTaskBar) flags = (flags & ~Qt::Window) | Qt::Tool;
  if (window->windowFlags() == flags) return;
  // Changing the flags of a shown window hides it; bring it back where it was.
  const QRect geometry = window->geometry();
  const bool visible = window->isVisible();
  window->setWindowFlags(flags);
  window->move(geometry.topLeft());
  if (visible) window->show();
}

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->window = new FrameWindow;
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  impl_->window->setFont(font);
  impl_->client = new QWidget(impl_->window);
  impl_->client->setAutoFillBackground(true);
  impl_->window->move(0, 0);
  SetClientHeight(454 - kFrameExtraHeight);
  SetClientWidth(605 - kFrameExtraWidth);
}

TForm::~TForm() {
  delete impl_->window;
}

void TForm::SetCaption(const std::u16string& caption) {
  impl_->window->setWindowTitle(ToQString(caption));
  impl_->window->update();
}

std::u16string TForm::Caption() const {
  return FromQString(impl_->window->windowTitle());
}

void TForm::AssignApplicationIcon() {
  QApplication::setWindowIcon(ApplicationIcon());
  impl_->window->setWindowIcon(ApplicationIcon());
  impl_->window->update();
}

void TForm::SetStayOnTop(bool stayOnTop) {
  impl_->stayOnTop = stayOnTop;
  impl_->ApplyWindowFlags();
}

void TForm::SetShowInTaskBar(bool show) {
  impl_->showInTaskBar = show;
  impl_->ApplyWindowFlags();
}

int TForm::Left() const {
  return impl_->window->geometry().x();
}
int TForm::Top() const {
  return impl_->window->geometry().y();
}
int TForm::Width() const {
  return impl_->window->width();
}
int TForm::Height() const {
  return impl_->window->height();
}
int TForm::ClientWidth() const {
  return impl_->client->width();
}
int TForm::ClientHeight() const {
  return impl_->client->height();
}

void TForm::SetLeft(int left) {
  impl_->window->move(left, Top());
}
void TForm::SetTop(int top) {
  impl_->window->move(Left(), top);
}

void TForm::SetClientWidth(int width) {
  width = std::max(0, width);
  impl_->client->setGeometry(kClientLeft, kClientTop, width, ClientHeight());
  impl_->window->setFixedSize(width + kFrameExtraWidth, Height());
}

void TForm::SetClientHeight(int height) {
  height = std::max(0, height);
  impl_->client->setGeometry(kClientLeft, kClientTop, ClientWidth(), height);
  impl_->window->setFixedSize(Width(), height + kFrameExtraHeight);
}

bool TForm::Visible() const {
  return impl_->window->isVisible();
}
void TForm::Show() {
  impl_->window->show();
}
void TForm::Hide() {
  impl_->window->hide();
}

}  // namespace tarvelo
