#pragma once
// Internal to the desktop layer's backends and its tests: hooks that are not part of the
// programs' API.
#include "desktop/Application.h"
#include "desktop/Form.h"

namespace tarvelo::detail {

struct ApplicationAccess {
  // OnActivate of the form, through the general error handler.
  static void RaiseActivation(TForm* form);
  // OnDestroy of every form (last first), then deletes them.
  static void DestroyForms();
  // Tests only: lets one process run the application again after Run() has returned.
  static void ResetForTests();
};

struct FormAccess {
  static TForm::Impl& Of(const TForm& form) { return *form.impl_; }
};

}  // namespace tarvelo::detail
