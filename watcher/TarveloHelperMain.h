#pragma once
// The watcher's never-shown main form: arms the spool watch and the shutdown watch and starts one
// converter per spool event.
#include <string>

#include "desktop/Application.h"
#include "desktop/ChangeNotify.h"

namespace tarvelo::watcher {

class TMainForm : public TForm {
 public:
  TMainForm();

  TChangeNotify SpoolvaneChangeNotify;
  TChangeNotify ShutdownChangeNotify;

  void FormCreate(TObject* Sender);
  void SpoolvaneChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                         TChangeAction Actions);
  void ShutdownChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                        TChangeAction Actions);
};

extern TMainForm* MainForm;

}  // namespace tarvelo::watcher
