// The label over QLabel, drawn on the form's surface.
#include <QLabel>
#include <QPointer>

#include "desktop/Application_p.h"
#include "desktop/Label.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {

struct TLabel::Impl {
  QPointer<QLabel> label;  // owned by the form's client area
};

TLabel::TLabel(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->label = new QLabel(detail::FormAccess::Of(*owner).client);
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
  detail::FormAccess::RemoveLabel(*owner_, this);
  delete impl_->label.data();
}

void TLabel::SetCaption(const std::u16string& caption) {
  impl_->label->setText(ToQString(caption));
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
