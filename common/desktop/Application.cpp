#include "desktop/Application.h"
#include "desktop/Application_p.h"

#include <string>

#include "core/Errors.h"
#include "core/Text.h"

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
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(FromUtf8(e.what()));
  }
}

namespace detail {

void ApplicationAccess::RaiseActivation(TForm* form) {
  Application().Guard([form] {
    if (form->OnActivate) form->OnActivate(form);
  });
}

void ApplicationAccess::DestroyForms() {
  TApplication& app = Application();
  while (!app.forms_.empty()) {
    TForm* form = app.forms_.back().get();
    app.Guard([form] {
      if (form->OnDestroy) form->OnDestroy(form);
    });
    app.forms_.pop_back();
  }
}

#ifdef TARVELO_TEST_HOOKS
void LogBox(const std::u16string& caption, const char* kind, const std::u16string& text) {
  AppendToEnvLog("TARVELO_BOX_LOG", ToUtf8(caption) + "\t" + kind + "\t" + ToUtf8(text) + "\n");
}

void LogArmedWatch(unsigned long processId, const std::u16string& dir) {
  AppendToEnvLog("TARVELO_WATCH_LOG", std::to_string(processId) + "\t" + ToUtf8(dir) + "\n");
}
#else
void LogBox(const std::u16string&, const char*, const std::u16string&) {}
void LogArmedWatch(unsigned long, const std::u16string&) {}
#endif

void ApplicationAccess::ResetForTests() {
  Application().terminated_ = false;
  Application().showMainForm_ = true;
}

}  // namespace detail

}  // namespace tarvelo
