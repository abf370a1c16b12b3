// The form: a borderless top-level window that draws its own frame and caption bar, so that the
// outer size is the same under every window manager (and without one).
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"
#include "desktop/QtDesktop_p.h"

namespace tarvelo {
namespace {

const QIcon& ApplicationIcon() {
  // Built on the first call, not during static initialisation, when no QApplication exists yet.
  static const QIcon icon(QStringLiteral(":/tarvelo.png"));
  return icon;
}

QColor ToQColor(TRgb c) {
  return QColor(c.r, c.g, c.b);
}

class FrameWindow : public QWidget {
 public:
  explicit FrameWindow(TForm::Impl* form)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), form_(form) {}

 protected:
  // Paints from the outside in, each fill covering the middle of the one before. The client
  // widget, a child of this window, lies over what remains inside the border below the bar.
  void paintEvent(QPaintEvent*) override {
    const TFrameStyle& style = kFrameStyle;
    QPainter p(this);
    const QRect outer = rect();
    p.fillRect(outer, ToQColor(style.borderOuter));
    // Inset by one pixel a side, so one ring of the outer colour stays visible; the next fill does
    // the same to this one.
    p.fillRect(outer.adjusted(1, 1, -1, -1), ToQColor(style.borderMiddle));
    p.fillRect(outer.adjusted(2, 2, -2, -2), ToQColor(style.borderInner));

    const QRect bar(kFrameBorder, kFrameBorder, width() - 2 * kFrameBorder, kCaptionHeight);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, ToQColor(style.captionTop));
    shade.setColorAt(1.0, ToQColor(style.captionBottom));
    p.fillRect(bar, shade);
    p.setPen(ToQColor(style.captionRule));
    // QRect::bottom() is top + height - 1, here 3 + 23 - 1 = 25, so the rule falls on the bar's
    // own last row.
    p.drawLine(bar.left(), bar.bottom(), bar.right(), bar.bottom());

    int textLeft = bar.left() + style.captionTextLeft;
    const QIcon icon = windowIcon();
    if (!icon.isNull()) {
      const int size = style.captionIconSize;
      const int iconLeft = bar.left() + style.captionIconLeft;
      // Centred in the bar: (23 - 16) / 2 = 3, which puts the icon at y 6. Its left edge is 3 + 4
      // = 7, and the text then starts at 7 + 16 + 5 = 28.
      icon.paint(&p, iconLeft, bar.top() + (bar.height() - size) / 2, size, size);
      textLeft = iconLeft + size + style.captionIconTextGap;
    }
    QFont captionFont = font();
    captionFont.setWeight(static_cast<QFont::Weight>(style.captionTextWeight));
    p.setFont(captionFont);
    p.setPen(ToQColor(style.captionText));
    // The + 1 makes up for QRect::right() naming the last pixel inside. In a window 605 wide with
    // an icon the text gets 601 + 1 - 4 - 28 = 570 pixels; a very narrow window gets 0, not a
    // negative width. One row less in height leaves out the rule.
    const QRect textRect(textLeft, bar.top(),
                         std::max(0, bar.right() + 1 - style.captionTextRight - textLeft),
                         bar.height() - 1);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
  }

  // A close from outside (window manager, Alt+F4, task bar) ends the program when it is the main
  // window, as on Windows; the window itself belongs to its form and goes with it.
  void closeEvent(QCloseEvent* event) override {
    // Refused in either case, so that Qt does not close the window by itself; the branches below
    // decide what happens.
    event->ignore();
    if (form_->owner == Application().MainForm()) {
      Application().Terminate();
    } else {
      hide();
    }
  }

 private:
  TForm::Impl* form_;
};

}  // namespace

// Builds the flags afresh from both stored settings, so SetStayOnTop and SetShowInTaskBar can be
// called in any order without undoing each other.
void TForm::Impl::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // A tool window has no task-bar button.
  if (!showInTaskBar) flags = (flags & ~Qt::Window) | Qt::Tool;
  // Unchanged flags must not reach setWindowFlags, which would hide a shown window for nothing.
  if (window->windowFlags() == flags) return;
  // Changing the flags of a shown window hides it; bring it back where it was.
  const QRect geometry = window->geometry();
  // Has to be read before setWindowFlags; afterwards it would be false even for a form that was
  // shown.
  const bool visible = window->isVisible();
  window->setWindowFlags(flags);
  window->move(geometry.topLeft());
  if (visible) window->show();
}

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // The window has no Qt parent, so the form owns it and deletes it in its destructor. It keeps a
  // plain pointer to Impl, which must outlive it.
  impl_->window = new FrameWindow(impl_.get());
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  // Child widgets inherit this font, and paintEvent derives the caption font from it.
  impl_->window->setFont(font);
  impl_->client = new QWidget(impl_->window);
  // A plain child widget paints no background of its own; with this it fills itself with the
  // palette's Window colour set below.
  impl_->client->setAutoFillBackground(true);
  QPalette palette = impl_->client->palette();
  palette.setColor(QPalette::Window, ToQColor(kFrameStyle.client));
  impl_->client->setPalette(palette);
  impl_->window->move(0, 0);
  // The default outer size is 605 by 454, which leaves a client area of 605 - 6 = 599 by 454 - 29
  // = 425.
  SetClientHeight(454 - kFrameExtraHeight);
  SetClientWidth(605 - kFrameExtraWidth);
}

TForm::~TForm() {
  // Takes the client and the other child widgets with it. impl_ is released only after this body,
  // so the window's pointer to it stays valid during the delete.
  delete impl_->window;
}

void TForm::SetCaption(const std::u16string& caption) {
  impl_->window->setWindowTitle(ToQString(caption));
  // The caption bar is our own painting, so a new title shows only after a repaint.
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
  // Without a window manager frame, geometry() is the outer rectangle, and move() takes the same
  // coordinates.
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

// Client and window change together, so the frame keeps its measures; the height is passed on
// unchanged. The fixed size also keeps the user from resizing the window.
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
