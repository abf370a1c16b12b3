#include "desktop/Button.h"

#include "desktop/Application.h"

namespace tarvelo {

void TButton::Click() {
  Application().Guard([this] {
    if (OnClick) OnClick(this);
  });
}

}  // namespace tarvelo
