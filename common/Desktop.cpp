/*
 * Form ownership and error handling for the single application object: handlers run through Guard,
 * which turns their exceptions into an error box.
 */
#include "Desktop.h"

#include "Errors.h"
#include "Text.h"

// The parts of the application object that both backends share.
namespace tarvelo {

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  forms_.push_back(std::move(form));
}

void TApplication::Guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    // Exception derives from std::exception, so it must be caught first to show its UTF-16 text
    // directly.
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(FromUtf8(e.what()));
  }
}

void TApplication::RaiseActivation(TForm* form) {
  Guard([form] {
    if (form->OnActivate) form->OnActivate(form);
  });
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    TForm* form = forms_.back().get();
    // The form stays in forms_ until its handler has returned.
    Guard([form] {
      if (form->OnDestroy) form->OnDestroy(form);
    });
    forms_.pop_back();
  }
}

}  // namespace tarvelo
