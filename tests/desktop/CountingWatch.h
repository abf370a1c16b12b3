#pragma once
// What the directory watch tests arrange first: a watch on a test folder that counts its events
// and keeps what the last one said.
#include <functional>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "desktop/ChangeNotify.h"

namespace tarvelo::test {

// Long enough for a change to travel from the file system to the handler.
inline constexpr int kSettleMs = 400;

struct CountingWatch {
  CountingWatch(const TempDir& dir, TChangeAction action) {
    notify.SetDirectory(dir.dir());
    notify.SetAction(action);
    notify.OnChangeNotify = [this](TObject* s, const std::u16string& d, TChangeAction a) {
      ++events;
      sender = s;
      reportedDir = d;
      reportedAction = a;
      thread = std::this_thread::get_id();
      if (onEvent) onEvent();
    };
  }

  TChangeNotify notify;
  int events = 0;
  TObject* sender = nullptr;
  std::u16string reportedDir;
  TChangeAction reportedAction{};
  std::thread::id thread;         // the thread that ran the handler
  std::function<void()> onEvent;  // runs inside the handler, after the counting
};

}  // namespace tarvelo::test
