// Win32 directory watch: a change-notification handle and one worker thread that waits on it.
// The worker posts each signal to the main thread and waits, without a time-out, until the handler
// has returned or the watch is stopped; only then does it re-arm. It never blocks on the main
// thread, so the main thread may stop or destroy the watch at any time, also from inside the
// watch's own handler, and an idle watch does not wake up.
#include <windows.h>

#include <memory>

#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/ChangeNotify.h"
#include "desktop/win32/Win32Desktop_p.h"
#include "system/ErrorText.h"

namespace tarvelo {

namespace {

using ChangeHandle = win::TUniqueHandle<FindCloseChangeNotification>;

// Shared by the watch, its worker and an event on its way to the main thread; whichever lets go
// last closes the handles.
struct WatchState {
  ChangeHandle change;
  win::UniqueHandle stop;     // set once: the watch is stopped
  win::UniqueHandle handled;  // the handler of the last event has returned
  // Main thread only. Cleared when the watch is stopped: an event on its way is then dropped.
  TChangeNotify* owner = nullptr;
};

win::TWatchArmFault g_fault = win::TWatchArmFault::None;

// Lets a test make one step of the next arming fail as the system would.
bool Faulted(win::TWatchArmFault step) {
  if (g_fault != step) return false;
  g_fault = win::TWatchArmFault::None;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

void Deliver(const std::shared_ptr<WatchState>& state) {
  if (TChangeNotify* watch = state->owner) {
    // Copies: the handler may stop, re-arm or destroy its own watch.
    const TChangeNotifyEvent handler = watch->OnChangeNotify;
    const std::u16string dir = watch->Directory();
    const TChangeAction action = watch->Action();
    if (handler) Application().Guard([&] { handler(watch, dir, action); });
  }
  SetEvent(state->handled.Get());
}

// The watch failed (its folder is gone, or the system ended it): stopped, then said so.
void DeliverLoss(const std::shared_ptr<WatchState>& state) {
  if (TChangeNotify* watch = state->owner) {
    const TNotifyEvent lost = watch->OnDirectoryLost;
    watch->SetActive(false);
    if (lost) Application().Guard([&] { lost(watch); });
  }
}

DWORD WINAPI Worker(void* param) {
  const std::shared_ptr<WatchState> state(
      std::move(*static_cast<std::shared_ptr<WatchState>*>(param)));
  delete static_cast<std::shared_ptr<WatchState>*>(param);
  const HANDLE signal[2] = {state->change.Get(), state->stop.Get()};
  const HANDLE reply[2] = {state->handled.Get(), state->stop.Get()};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, signal, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) break;  // stopped
    if (woke != WAIT_OBJECT_0) {
      win::PostToMainThread([state] { DeliverLoss(state); });
      break;
    }
    if (!win::PostToMainThread([state] { Deliver(state); })) break;
    // Re-armed only once the handler has returned; changes meanwhile signal again after that.
    if (WaitForMultipleObjects(2, reply, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    if (!FindNextChangeNotification(state->change.Get())) {
      win::PostToMainThread([state] { DeliverLoss(state); });
      break;
    }
  }
  return 0;
}

}  // namespace

namespace win {
void FailNextWatchArming(TWatchArmFault step) {
  g_fault = step;
}
}  // namespace win

struct TChangeNotify::Impl {
  std::shared_ptr<WatchState> state;
  win::UniqueHandle thread;

  void Stop() {
    if (!state) return;
    state->owner = nullptr;
    SetEvent(state->stop.Get());
    // The worker waits on the stop event wherever it is, so this returns at once.
    WaitForSingleObject(thread.Get(), INFINITE);
    thread.Reset();
    state.reset();
  }
};

TChangeNotify::TChangeNotify() : impl_(std::make_unique<Impl>()) {}

TChangeNotify::~TChangeNotify() {
  OnChangeNotify = nullptr;
  impl_->Stop();
}

bool TChangeNotify::Active() const {
  return impl_->state != nullptr;
}

void TChangeNotify::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    impl_->Stop();
    return;
  }
  win::EnsureDesktop();
  const std::wstring dir = win::Wide(directory_);
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
    throw Exception(FormatS(u"Das Verzeichnis \"%s\" existiert nicht.", directory_));
  const DWORD filter = action_ == TChangeAction::ChangeLastWrite  ? FILE_NOTIFY_CHANGE_LAST_WRITE
                       : action_ == TChangeAction::ChangeFileName ? FILE_NOTIFY_CHANGE_FILE_NAME
                                                                  : FILE_NOTIFY_CHANGE_DIR_NAME;
  auto fail = [this] { throw Exception(ErrorText(LastSystemError()) + u" (" + directory_ + u")"); };

  // Everything made so far is released by its owner when a later step fails.
  auto state = std::make_shared<WatchState>();
  state->change.Reset(FindFirstChangeNotificationW(dir.c_str(), FALSE, filter));
  if (!state->change) fail();
  if (!Faulted(win::TWatchArmFault::StopEvent))
    state->stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!state->stop) fail();
  if (!Faulted(win::TWatchArmFault::HandledEvent))
    state->handled.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!state->handled) fail();
  state->owner = this;

  auto* param = new std::shared_ptr<WatchState>(state);
  HANDLE thread = Faulted(win::TWatchArmFault::Thread)
                      ? nullptr
                      : CreateThread(nullptr, 0, &Worker, param, 0, nullptr);
  if (!thread) {
    const DWORD err = GetLastError();
    delete param;
    SetLastError(err);
    fail();
  }
  impl_->thread.Reset(thread);
  impl_->state = std::move(state);
  detail::LogArmedWatch(GetCurrentProcessId(), directory_);
}

}  // namespace tarvelo
