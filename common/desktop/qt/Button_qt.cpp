// The push button over QPushButton, a child of the form's client area.
#include <QPointer>
#include <QPushButton>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {

struct TButton::Impl {
  QPointer<QPushButton> button;  // owned by the form's client area
};

TButton::TButton(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->button = new QPushButton(detail::FormAccess::Of(*owner).client);
  // Explicitly hidden, so that showing the form does not show it.
  impl_->button->hide();
  QObject::connect(impl_->button, &QPushButton::clicked, [this] { Click(); });
}

TButton::~TButton() {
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

}  // namespace tarvelo
