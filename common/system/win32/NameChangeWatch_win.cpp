// FILE_NOTIFY_CHANGE_FILE_NAME alone: files made, deleted or renamed, no folder names; the
// subtree is not watched.
#include <windows.h>

#include "core/Win32Support_p.h"
#include "system/NameChangeWatch.h"

namespace tarvelo {

struct TNameChangeWatch::Impl {
  win::TUniqueHandle<FindCloseChangeNotification> handle;
  // Stays set once a change is seen, so later calls return true without waiting.
  bool changed = false;
};

TNameChangeWatch::TNameChangeWatch(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  // Watching starts here: a change made before the first call of Changed still counts.
  impl_->handle.Reset(
      FindFirstChangeNotificationW(win::Wide(folder).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
}

TNameChangeWatch::~TNameChangeWatch() = default;

bool TNameChangeWatch::Changed(int milliseconds) {
  if (impl_->changed) return true;
  if (!impl_->handle) {
    // With no watch, the full wait is still spent, so a caller that loops does not spin.
    Sleep(static_cast<DWORD>(milliseconds));
    return false;
  }
  impl_->changed =
      WaitForSingleObject(impl_->handle.Get(), static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
  return impl_->changed;
}

}  // namespace tarvelo
