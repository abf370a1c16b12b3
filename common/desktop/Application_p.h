#pragma once
// Internal to the desktop layer's backends and its tests: hooks that are not part of the
// programs' API.
#include <string>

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

// Test hook: tests of the real programs see which boxes appeared in the file named by
// TARVELO_BOX_LOG, one line "<caption>\t<kind>\t<text>" (UTF-8) per box.
void LogBox(const std::u16string& caption, const char* kind, const std::u16string& text);
// Backend: appends line to the file named by the environment variable, when that is set and not
// empty.
void AppendToEnvLog(const char* variable, const std::string& line);

struct FormAccess {
  static TForm::Impl& Of(const TForm& form) { return *form.impl_; }
};

}  // namespace tarvelo::detail
