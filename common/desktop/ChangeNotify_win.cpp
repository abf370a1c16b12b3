// Win32 directory watch: a change-notification handle and one worker thread that waits on it and
// hands each signal synchronously to the main thread.
#include <windows.h>

#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/ChangeNotify.h"
#include "desktop/Win32Desktop_p.h"

namespace tarvelo {

struct TChangeNotify::Impl {
  TChangeNotify* owner = nullptr;
  HANDLE change = INVALID_HANDLE_VALUE;
  HANDLE stop = nullptr;
  HANDLE thread = nullptr;
  // Cleared on the main thread before the worker is stopped: a signal that is on its way then is
  // dropped instead of delivered.
  bool deliver = false;

  void Deliver() {
    if (!deliver) return;
    TChangeNotify* watch = owner;
    Application().Guard([watch] {
      if (watch->OnChangeNotify) watch->OnChangeNotify(watch, watch->Directory(), watch->Action());
    });
  }

  static DWORD WINAPI Worker(void* param) {
    auto* self = static_cast<Impl*>(param);
    HANDLE handles[2] = {self->change, self->stop};
    for (;;) {
      // The time-out only makes the thread look at its stop event now and then.
      DWORD r = WaitForMultipleObjects(2, handles, FALSE, 100);
      if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) break;
      if (r != WAIT_OBJECT_0) continue;
      win::RunOnMainThread([self] { self->Deliver(); });
      // Re-armed only now that the handler has returned.
      if (WaitForSingleObject(self->stop, 0) == WAIT_OBJECT_0) break;
      if (!FindNextChangeNotification(self->change)) break;
    }
    return 0;
  }

  void Stop() {
    deliver = false;
    if (thread) {
      SetEvent(stop);
      // The worker may be sending us a signal right now; take it (it is dropped) so that it can
      // see the stop event and end.
      for (;;) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE) == WAIT_OBJECT_0)
          break;
      }
      CloseHandle(thread);
      thread = nullptr;
    }
    if (stop) CloseHandle(stop);
    stop = nullptr;
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    change = INVALID_HANDLE_VALUE;
  }
};

namespace {

std::u16string SystemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::u16string text = win::FromWide(buf);
  LocalFree(buf);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
    text.pop_back();
  if (text.empty()) text = u"Systemfehler " + IntToStr(code);
  return text;
}

}  // namespace

TChangeNotify::TChangeNotify() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
}

TChangeNotify::~TChangeNotify() {
  OnChangeNotify = nullptr;
  impl_->Stop();
}

bool TChangeNotify::Active() const {
  return impl_->thread != nullptr;
}

void TChangeNotify::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    impl_->Stop();
    return;
  }
  const std::wstring dir = win::Wide(directory_);
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
    throw Exception(FormatS(u"Das Verzeichnis \"%s\" existiert nicht.", directory_));
  const DWORD filter = action_ == TChangeAction::ChangeLastWrite ? FILE_NOTIFY_CHANGE_LAST_WRITE
                                                                 : FILE_NOTIFY_CHANGE_FILE_NAME;
  impl_->change = FindFirstChangeNotificationW(dir.c_str(), FALSE, filter);
  if (impl_->change == INVALID_HANDLE_VALUE)
    throw Exception(SystemMessage(GetLastError()) + u" (" + directory_ + u")");
  impl_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  impl_->deliver = true;
  impl_->thread = CreateThread(nullptr, 0, &Impl::Worker, impl_.get(), 0, nullptr);
}

}  // namespace tarvelo
