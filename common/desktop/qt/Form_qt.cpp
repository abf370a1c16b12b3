// The form: a borderless top-level window that draws its own frame and caption bar, so that the
// outer size is the same under every window manager (and without one). The window drag is our
// own: it follows the pointer until the button is released, snapping as it goes. The font is
// Tahoma where installed, else a common sans font, at kFormFontPixels.
// Where the compositor places windows itself (native Wayland), the window is shown whole once
// any of it would be on the screen, and the drag is the compositor's own move.
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"
#include "desktop/Screen.h"
#include "desktop/Snap.h"
#include "desktop/qt/QtDesktop_p.h"
#include "desktop/qt/Session_p.h"

namespace tarvelo {
namespace {

const QIcon& ApplicationIcon() {
  static const QIcon icon(QStringLiteral(":/tarvelo.png"));
  return icon;
}

class FrameWindow : public QWidget {
 public:
  explicit FrameWindow(TForm::Impl* form)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), form_(form) {
    setMouseTracking(true);  // the close box lights up under the pointer
  }

 protected:
  bool InCloseBox(const QPoint& at) const {
    return detail::FormAccess::InCloseBox(*form_->owner, at.x(), at.y());
  }
  QRect CloseBox() const {
    const TRect r = CloseBoxRect(width());
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }

  void PaintCloseBox(QPainter& p) {
    const TFrameStyle& style = kFrameStyle;
    const QRect box = CloseBox();
    const bool hot = closeHot_ || closePressed_;
    if (hot) p.fillRect(box, ToQColor(style.closeHotField));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ToQColor(hot ? style.closeHotCross : style.closeCross), style.closeCrossWidth);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QRectF cross = QRectF(box).adjusted(style.closeCrossInset, style.closeCrossInset,
                                              -style.closeCrossInset, -style.closeCrossInset);
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
    p.restore();
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      if (InCloseBox(help->pos()) && !form_->owner->CloseBoxHint().empty()) {
        QToolTip::showText(help->globalPos(), ToQString(form_->owner->CloseBoxHint()), this,
                           CloseBox());
      } else {
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    return QWidget::event(event);
  }

  void paintEvent(QPaintEvent*) override {
    const TFrameStyle& style = kFrameStyle;
    QPainter p(this);
    // The whole frame, also where the window shows only its top part.
    const QRect outer(0, 0, width(), form_->logical.height());
    p.fillRect(outer, ToQColor(style.borderOuter));
    p.fillRect(outer.adjusted(1, 1, -1, -1), ToQColor(style.borderMiddle));
    p.fillRect(outer.adjusted(2, 2, -2, -2), ToQColor(style.borderInner));

    const QRect bar(kFrameBorder, kFrameBorder, width() - 2 * kFrameBorder, kCaptionHeight);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, ToQColor(style.captionTop));
    shade.setColorAt(1.0, ToQColor(style.captionBottom));
    p.fillRect(bar, shade);
    p.setPen(ToQColor(style.captionRule));
    p.drawLine(bar.left(), bar.bottom(), bar.right(), bar.bottom());

    int textLeft = bar.left() + style.captionTextLeft;
    const QIcon icon = windowIcon();
    if (!icon.isNull()) {
      const int size = style.captionIconSize;
      const int iconLeft = bar.left() + style.captionIconLeft;
      icon.paint(&p, iconLeft, bar.top() + (bar.height() - size) / 2, size, size);
      textLeft = iconLeft + size + style.captionIconTextGap;
    }
    QFont captionFont = font();
    captionFont.setWeight(static_cast<QFont::Weight>(style.captionTextWeight));
    p.setFont(captionFont);
    p.setPen(ToQColor(style.captionText));
    const int textRight = form_->owner->CloseBoxShown()
                              ? CloseBoxRect(width()).Left - style.captionTextRight
                              : bar.right() + 1 - style.captionTextRight;
    const QRect textRect(textLeft, bar.top(), std::max(0, textRight - textLeft), bar.height() - 1);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
    if (form_->owner->CloseBoxShown()) PaintCloseBox(p);
  }

  // The caption bar drags the window as the client area's bare surface does; the close box
  // does not.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (InCloseBox(event->position().toPoint())) {
      closePressed_ = true;
      update();
      return;
    }
    if (event->position().y() < kFrameBorder + kCaptionHeight) {
      if (session::Placement() == session::TPlacement::ByCompositor) {
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
        return;
      }
      form_->StartDrag(event->globalPosition().toPoint());
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    SetCloseHot(InCloseBox(event->position().toPoint()));
    if (form_->dragging && event->buttons() == Qt::NoButton) form_->dragging = false;
    if (form_->dragging) form_->DragTo(event->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    form_->dragging = false;
    if (!closePressed_) return;
    closePressed_ = false;
    update();
    if (event->button() == Qt::LeftButton && InCloseBox(event->position().toPoint())) {
      detail::FormAccess::CloseBoxClicked(*form_->owner);
    }
  }
  void leaveEvent(QEvent*) override {
    SetCloseHot(false);
    form_->UpdatePointer();
  }

  void SetCloseHot(bool hot) {
    if (hot == closeHot_) return;
    closeHot_ = hot;
    update();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      detail::FormAccess::EnterPressed(*form_->owner);
      return;
    }
    QWidget::keyPressEvent(event);
  }

  // A close from outside (window manager, Alt+F4, task bar) ends the program when it is the main
  // window, as on Windows; the window itself belongs to its form and goes with it.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (form_->owner == Application().MainForm()) {
      Application().Terminate();
    } else {
      form_->owner->Hide();
    }
  }

 private:
  TForm::Impl* form_;
  bool closeHot_ = false;
  bool closePressed_ = false;
};

TMouseButton ToMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return TMouseButton::Right;
    case Qt::MiddleButton:
      return TMouseButton::Middle;
    default:
      return TMouseButton::Left;
  }
}

// The client area: reports the pointer and presses on its bare surface, follows a drag. Its
// children (buttons, gauge) are watched for the pointer coming and going and for being shown or
// hidden under a still pointer.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, TForm::Impl* form) : QWidget(parent), form_(form) {
    setMouseTracking(true);
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    }
    return QWidget::event(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        // After the change has settled (a hidden child no longer counts).
        QMetaObject::invokeMethod(
            this, [this] { form_->UpdatePointer(); }, Qt::QueuedConnection);
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }

  void enterEvent(QEnterEvent*) override { form_->UpdatePointer(); }
  void leaveEvent(QEvent*) override { form_->UpdatePointer(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A release that went elsewhere (another window took the pointer) ends the drag too.
    if (form_->dragging && event->buttons() == Qt::NoButton) form_->dragging = false;
    if (form_->dragging) {
      form_->DragTo(event->globalPosition().toPoint());
      return;
    }
    form_->UpdatePointer();
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Presses a control did not take (e.g. the right button on a push button) come here too;
    // they are no presses on the bare surface.
    const QPoint at = event->position().toPoint();
    if (childAt(at) || !detail::FormAccess::IsBareSurface(*form_->owner, at.x(), at.y())) return;
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) {
      return;
    }
    form_->pressPointer = event->globalPosition().toPoint();
    form_->inPress = true;
    detail::FormAccess::MouseDown(*form_->owner, ToMouseButton(button), at.x(), at.y());
    form_->inPress = false;
  }

  void mouseReleaseEvent(QMouseEvent*) override { form_->dragging = false; }

 private:
  TForm::Impl* form_;
};

}  // namespace

void TForm::Impl::UpdatePointer() {
  bool over = false;
  if (window && window->isVisible()) {
    const QPoint at = client->mapFromGlobal(QCursor::pos());
    over = client->rect().contains(at) && !client->childAt(at) &&
           QApplication::widgetAt(QCursor::pos()) == client &&
           detail::FormAccess::IsBareSurface(*owner, at.x(), at.y());
  }
  detail::FormAccess::PointerMoved(*owner, over);
}

void TForm::Impl::StartDrag(const QPoint& pointer) {
  dragging = true;
  dragPointer = pointer;
  dragWindow = logical.topLeft();
}

void TForm::Impl::DragTo(const QPoint& pointer) {
  const QPoint topLeft = dragWindow + (pointer - dragPointer);
  TRect rect{topLeft.x(), topLeft.y(), topLeft.x() + window->width(),
             topLeft.y() + window->height()};
  if (owner->MagneticSize() > 0) {
    rect = SnapToWorkArea(rect, detail::WorkAreaOf(rect), owner->MagneticSize());
  }
  logical.moveTo(rect.Left, rect.Top);
  Sync();
}

void TForm::Impl::Sync() {
  if (!window) return;
  QRect visible = logical;
  if (session::Placement() == session::TPlacement::ByCompositor) {
    // Placed by the compositor: whole, once any of it would be on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      if (logical.top() >= screen->virtualGeometry().bottom() + 1) visible = QRect();
    }
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    visible.setBottom(std::min(visible.bottom(), screen->virtualGeometry().bottom()));
  }
  if (!shown || visible.isEmpty()) {
    if (window->isVisible()) window->hide();
    return;
  }
  if (window->geometry() != visible) {
    // Unfixed for the move, so that the size and the place change in one request.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->setGeometry(visible);
    window->setFixedSize(visible.size());
  }
  if (window->isVisible()) return;
  window->show();
  // Not shown while the save dialog waited, so the focus did not come back to it when the
  // dialog closed: it asks for it once, as the window that was there all along would have it.
  if (!raised && owner == Application().MainForm()) {
    raised = true;
    window->raise();
    window->activateWindow();
  }
}

void TForm::BeginWindowDrag() {
  // Only while a button is held: the drag follows the pointer until it is released.
  if (!impl_->window || QGuiApplication::mouseButtons() == Qt::NoButton) return;
  if (session::Placement() == session::TPlacement::ByCompositor) {
    if (QWindow* handle = impl_->window->windowHandle()) handle->startSystemMove();
    return;
  }
  impl_->StartDrag(impl_->inPress ? impl_->pressPointer : QCursor::pos());
}

void TForm::Impl::ApplyWindowFlags() {
  if (!window) return;
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // A tool window has no task-bar button.
  if (!showInTaskBar) flags = (flags & ~Qt::Window) | Qt::Tool;
  if (session::Placement() == session::TPlacement::BypassWindowManager) {
    flags |= Qt::X11BypassWindowManagerHint;
  }
  if (window->windowFlags() == flags) return;
  // Changing the flags of a shown window hides it; bring it back where it was.
  window->setWindowFlags(flags);
  window->hide();
  Sync();
}

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->logical = QRect(0, 0, 605, 454);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;  // windowless
  impl_->window = new FrameWindow(impl_.get());
  // Tahoma where it is installed; else a common sans font of about its width, so that the German
  // captions fit the buttons as they do on Windows.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                    QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(kFormFontPixels);
  impl_->window->setFont(font);
  impl_->client = new ClientArea(impl_->window, impl_.get());
  impl_->client->setAutoFillBackground(true);
  QPalette palette = impl_->client->palette();
  palette.setColor(QPalette::Window, ToQColor(kFrameStyle.client));
  impl_->client->setPalette(palette);
  impl_->client->setGeometry(kClientLeft, kClientTop, 605 - kFrameExtraWidth,
                             454 - kFrameExtraHeight);
}

TForm::~TForm() {
  delete impl_->window;
}

void TForm::UpdateCloseBox() {
  if (!impl_->window) return;
  if (!closeBoxShown_) QToolTip::hideText();
  impl_->window->update();
}

void TForm::SetCaption(const std::u16string& caption) {
  impl_->caption = ToQString(caption);
  if (!impl_->window) return;
  impl_->window->setWindowTitle(impl_->caption);
  impl_->window->update();
}

std::u16string TForm::Caption() const {
  return FromQString(impl_->caption);
}

void TForm::AssignApplicationIcon() {
  if (!impl_->window) return;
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
  return impl_->logical.x();
}
int TForm::Top() const {
  return impl_->logical.y();
}
int TForm::Width() const {
  return impl_->logical.width();
}
int TForm::Height() const {
  return impl_->logical.height();
}
int TForm::ClientWidth() const {
  return impl_->logical.width() - kFrameExtraWidth;
}
int TForm::ClientHeight() const {
  return impl_->logical.height() - kFrameExtraHeight;
}

void TForm::SetLeft(int left) {
  impl_->logical.moveLeft(left);
  impl_->Sync();
}
void TForm::SetTop(int top) {
  impl_->logical.moveTop(top);
  impl_->Sync();
}

void TForm::SetClientWidth(int width) {
  width = std::max(0, width);
  if (impl_->client) impl_->client->setGeometry(kClientLeft, kClientTop, width, ClientHeight());
  impl_->logical.setWidth(width + kFrameExtraWidth);
  impl_->Sync();
}

void TForm::SetClientHeight(int height) {
  height = std::max(0, height);
  if (impl_->client) impl_->client->setGeometry(kClientLeft, kClientTop, ClientWidth(), height);
  impl_->logical.setHeight(height + kFrameExtraHeight);
  impl_->Sync();
}

bool TForm::Visible() const {
  return impl_->shown;
}
void TForm::Show() {
  impl_->shown = true;
  impl_->Sync();
}
void TForm::Hide() {
  impl_->shown = false;
  impl_->Sync();
}

}  // namespace tarvelo
