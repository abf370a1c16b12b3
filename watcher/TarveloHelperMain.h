#pragma once
// The watcher's never-shown main form: arms the spool watch and the shutdown watch and starts one
// converter per spool event. It keeps hearing: a spool folder that is deleted, moved or replaced
// is made again (or awaited) and watched again.
#include <string>

#include "desktop/Application.h"
#include "desktop/ChangeNotify.h"

namespace tarvelo::watcher {

class TMainForm : public TForm {
 public:
  TMainForm();

  TChangeNotify SpoolvaneChangeNotify;
  TChangeNotify ShutdownChangeNotify;
  // Folders in the level above the spool folder (while that is missing: the nearest existing one).
  TChangeNotify LevelChangeNotify;

  void FormCreate(TObject* Sender);
  void SpoolvaneChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                         TChangeAction Actions);
  void ShutdownChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                        TChangeAction Actions);
  void SpoolvaneChangeNotifyDirectoryLost(TObject* Sender);
  void LevelChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                     TChangeAction Actions);
  void LevelChangeNotifyDirectoryLost(TObject* Sender);

 private:
  std::u16string spoolDir_;

  void ArmSpoolWatch();
  std::u16string WatchLevel();
  void AwaitSpoolFolder(bool lookAgain);
  void WatchSpoolFolderAgain();
};

extern TMainForm* MainForm;

}  // namespace tarvelo::watcher
