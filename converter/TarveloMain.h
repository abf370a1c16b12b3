#pragma once
// The converter's main form (namespace tarvelo::converter, apart from the watcher's): start-up, the
// claim of one spool file, the first activation and the reaction to the shutdown signal.
#include <cstdint>
#include <memory>
#include <string>

#include "FileSearch.h"
#include "desktop/Application.h"
#include "desktop/Button.h"
#include "desktop/ChangeNotify.h"

namespace tarvelo::converter {

// Program-wide state; lives until the process ends.
extern std::unique_ptr<TStringList> SpoolFiles;  // entry 0 is the claimed file after start-up
extern std::u16string SettingsDir;
extern int32_t CloseCountdown;
extern bool ShutdownFlag;

class TMainForm : public TForm {
 public:
  TMainForm();

  TChangeNotify ShutdownChangeNotify;
  TButton ProcessButton;

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void ShutdownChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                        TChangeAction Actions);
  void ProcessButtonClick(TObject* Sender);
};

extern TMainForm* MainForm;

// The spool file's path with everything from the last "." of its name on replaced by ".tmp".
std::u16string ClaimedName(const std::u16string& spoolFile);

// Renames the first listed file that can still be renamed to its claimed name and makes it
// entry 0; clears the list when none could be renamed.
void ClaimFirstSpoolFile(TStringList& list);

}  // namespace tarvelo::converter
