#pragma once
// The directory watch: one folder without subfolders, one kind of change. Each signal is handed
// to the main thread as one event; none while its handler runs; changes in between merge into
// exactly one further event. When the folder itself goes (deleted or moved away) or the system
// ends the watch, the watch stops and says so once. Backends: win32/ChangeNotify_win.cpp,
// linux/ChangeNotify_inotify.cpp.
#include <functional>
#include <memory>
#include <string>

#include "desktop/Object.h"

namespace tarvelo {

enum class TChangeAction {
  ChangeLastWrite,  // a file directly in the folder was written
  ChangeFileName,   // a file directly in the folder was created, deleted or renamed
  ChangeDirName,    // a folder directly in the folder was created, deleted or renamed
};

using TChangeNotifyEvent =
    std::function<void(TObject* Sender, const std::u16string& Dir, TChangeAction Actions)>;

class TChangeNotify : public TObject {
 public:
  TChangeNotify();
  // Detaches the handler first (an undelivered event is dropped), then stops the watch.
  ~TChangeNotify() override;
  TChangeNotify(const TChangeNotify&) = delete;
  TChangeNotify& operator=(const TChangeNotify&) = delete;

  TChangeNotifyEvent OnChangeNotify;
  // The watched folder was deleted or moved, or the system ended the watch: the watch is
  // inactive when this is raised (its handler may arm it again).
  TNotifyEvent OnDirectoryLost;
  // Takes effect at the next arming.
  void SetDirectory(const std::u16string& dir) { directory_ = dir; }
  const std::u16string& Directory() const { return directory_; }
  void SetAction(TChangeAction action) { action_ = action; }
  TChangeAction Action() const { return action_; }

  // Arming raises an Exception when the folder is missing or the system refuses the watch.
  void SetActive(bool active);
  bool Active() const;

  struct Impl;

 private:
  std::u16string directory_;
  TChangeAction action_ = TChangeAction::ChangeLastWrite;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
