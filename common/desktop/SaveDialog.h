#pragma once
// The save-file dialog. Backends: win32/SaveDialog_win.cpp, qt/SaveDialog_qt.cpp. The dialog
// opens in front of other windows, also when the owner is parked below the screen or the program
// was started in the background. Execute handles messages (timers, watches) while it is open.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/Form.h"

namespace tarvelo {

struct TSaveOptions {
  bool OverwritePrompt = false;  // ask before an existing file is replaced
  bool HideReadOnly = false;     // no read-only check box
  bool EnableSizing = false;     // the dialog can be resized
};

class TSaveDialog : public TObject {
 public:
  explicit TSaveDialog(TForm* owner) : owner_(owner) {}

  std::u16string Title;
  std::u16string InitialDir;
  std::u16string Filter;      // "text|pattern|text|pattern...", e.g. "PDF-Datei|*.pdf"
  std::u16string DefaultExt;  // without the dot, e.g. "pdf"; appended when the name has none
  int FilterIndex = 1;        // 1-based
  std::u16string FileName;    // proposed name (may hold a folder); the chosen full path after
  TSaveOptions Options;

  // Shows the dialog modally; true when the user confirmed it, and FileName then holds the full
  // path. False when cancelled; FileName stays as it was.
  bool Execute();

  TForm* Owner() const { return owner_; }

 private:
  TForm* owner_;
  // The backend's last dialog, hidden once answered and torn down with this component or at the
  // next Execute: its teardown (the toolkit saving its own settings) would delay what the answer
  // starts.
  std::shared_ptr<void> shown_;
};

// The filter's (text, pattern) pairs; a text without a pattern is dropped.
std::vector<std::pair<std::u16string, std::u16string>> ParseFilter(const std::u16string& filter);

}  // namespace tarvelo
