#pragma once
// A watch for file names changing directly in one folder (a file made, deleted or renamed there;
// not a folder's name, not anything below a subfolder), without an event loop: for a program that
// waits before its toolkit starts and must still hear the shutdown signal. Backends:
// win32/NameChangeWatch_win.cpp (a change notification), linux/NameChangeWatch_linux.cpp (inotify).
#include <memory>
#include <string>

namespace tarvelo {

class TNameChangeWatch {
 public:
  // Watches folder from now on; a folder that cannot be watched reports no change.
  explicit TNameChangeWatch(const std::u16string& folder);
  ~TNameChangeWatch();
  TNameChangeWatch(const TNameChangeWatch&) = delete;
  TNameChangeWatch& operator=(const TNameChangeWatch&) = delete;

  // Waits up to milliseconds for a change; true once one has come since the watch began.
  bool Changed(int milliseconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
