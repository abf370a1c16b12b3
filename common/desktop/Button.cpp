/*
 * Runs clicks through the error guard and keeps the default flag as one pointer in the owning
 * form, so two buttons cannot both be the default.
 */
#include "desktop/Button.h"

#include "desktop/Application.h"

namespace tarvelo {

void TButton::Click() {
  Application().Guard([this] {
    if (OnClick) OnClick(this);
  });
}

void TButton::SetDefault(bool isDefault) {
  TButton*& current = owner_->defaultButton_;
  if (isDefault && current != this) {
    if (current) current->ShowAsDefault(false);
    current = this;
    ShowAsDefault(true);
  } else if (!isDefault && current == this) {
    current = nullptr;
    ShowAsDefault(false);
  }
}

bool TButton::Default() const {
  return owner_->defaultButton_ == this;
}

}  // namespace tarvelo
