// The label over QLabel, drawn on the form's surface.
#include <QLabel>
#include <QPointer>

#include "desktop/Application_p.h"
#include "desktop/Label.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {

namespace {
// Sized to its text when it is shown or its size is asked for, not when the text is set: the
// size needs the form's font, and loading it (1-2 ms) is not to delay what comes first.
class FittedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  bool fitDue = false;

  void Fit() {
    if (!fitDue) return;
    fitDue = false;
    adjustSize();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    Fit();
    QLabel::showEvent(event);
  }
};
}  // namespace

struct TLabel::Impl {
  QPointer<FittedLabel> label;  // owned by the form's client area

  FittedLabel& Fitted() {
    label->Fit();
    return *label;
  }
};

TLabel::TLabel(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->label = new FittedLabel(detail::FormAccess::Of(*owner).client);
  impl_->label->setTextFormat(Qt::PlainText);
  impl_->label->setContentsMargins(0, 0, 0, 0);
  impl_->label->setMargin(0);
  impl_->label->setIndent(0);
  // Drawn on the form's surface: the form decides what a pointer over it means.
  impl_->label->setAttribute(Qt::WA_TransparentForMouseEvents);
  impl_->label->fitDue = true;
  detail::FormAccess::AddLabel(*owner_, this);
}

TLabel::~TLabel() {
  detail::FormAccess::RemoveLabel(*owner_, this);
  delete impl_->label.data();
}

void TLabel::SetCaption(const std::u16string& caption) {
  impl_->label->setText(ToQString(caption));
  impl_->label->fitDue = true;
  if (impl_->label->isVisible()) impl_->label->Fit();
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
  return impl_->Fitted().width();
}
int TLabel::Height() const {
  return impl_->Fitted().height();
}

void TLabel::SetVisible(bool visible) {
  impl_->label->setVisible(visible);
}

bool TLabel::Visible() const {
  return !impl_->label->isHidden();
}

}  // namespace tarvelo
