// The directory watch over inotify. The descriptor is watched by a QSocketNotifier on the main
// thread; the notifier stays off while the handler runs, so changes made meanwhile wait in the
// descriptor and give exactly one further event. No thread, no timer: an idle watch sleeps.
#include "desktop/Application.h"
#include "desktop/ChangeNotify.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <system_error>

#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application_p.h"
#include "system/ErrorText.h"

namespace tarvelo {

struct TChangeNotify::Impl {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  // Set while the handler runs; tells the dispatch that its watch was stopped meanwhile.
  bool* stoppedDuringHandler = nullptr;

  void Stop();
};

namespace {

uint32_t MaskFor(TChangeAction action) {
  if (action == TChangeAction::ChangeLastWrite) return IN_CLOSE_WRITE;
  return IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
}

// The folder itself deleted or moved, or the watch ended by the system (an unmount).
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

struct Drained {
  bool relevant = false;  // a change of the watched kind
  bool gone = false;      // the watched folder is no longer there
};

// Reads everything queued.
Drained Drain(int fd, TChangeAction action) {
  alignas(inotify_event) char buffer[16 * 1024];
  const uint32_t mask = MaskFor(action);
  const bool folders = action == TChangeAction::ChangeDirName;
  Drained result;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t pos = 0; pos < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
      if (event->mask & IN_Q_OVERFLOW) {
        result.relevant = true;
      } else if (event->mask & kFolderGone) {
        result.gone = true;
      } else if (((event->mask & IN_ISDIR) != 0) == folders && (event->mask & mask)) {
        result.relevant = true;
      }
      pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return result;
}

}  // namespace

void TChangeNotify::Impl::Stop() {
  if (stoppedDuringHandler) {
    *stoppedDuringHandler = true;
    stoppedDuringHandler = nullptr;
    // We are inside the notifier's own signal; let Qt delete it once that has unwound.
    if (notifier) notifier->deleteLater();
  } else {
    delete notifier;
  }
  notifier = nullptr;
  if (fd >= 0) close(fd);
  fd = -1;
}

TChangeNotify::TChangeNotify() : impl_(std::make_unique<Impl>()) {}

TChangeNotify::~TChangeNotify() {
  OnChangeNotify = nullptr;
  impl_->Stop();
}

bool TChangeNotify::Active() const {
  return impl_->fd >= 0;
}

void TChangeNotify::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    impl_->Stop();
    return;
  }

  const std::string path = ToUtf8(directory_);
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 &&
      inotify_add_watch(fd, path.c_str(),
                        MaskFor(action_) | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    err = errno;
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    throw Exception(ErrorText(std::error_code(err, std::system_category())) +
                    u": Das Verzeichnis \"" + directory_ + u"\" kann nicht überwacht werden.");
  }

  impl_->fd = fd;
  impl_->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(impl_->notifier, &QSocketNotifier::activated, [this] {
    Impl& impl = *impl_;
    impl.notifier->setEnabled(false);
    const Drained drained = Drain(impl.fd, action_);
    if (!drained.relevant && !drained.gone) {
      impl.notifier->setEnabled(true);
      return;
    }
    // Copies: the handler may stop or destroy this watch.
    const TChangeNotifyEvent handler = OnChangeNotify;
    const TNotifyEvent lost = OnDirectoryLost;
    const std::u16string dir = directory_;
    const TChangeAction action = action_;
    bool stopped = false;
    impl.stoppedDuringHandler = &stopped;
    // A change that came before the folder went is still told (a shutdown signal, say).
    if (drained.relevant && handler) Application().Guard([&] { handler(this, dir, action); });
    if (stopped) return;
    if (drained.gone) {
      impl.Stop();
      if (lost) Application().Guard([&] { lost(this); });
      return;
    }
    impl.stoppedDuringHandler = nullptr;
    impl.notifier->setEnabled(true);
  });
  detail::LogArmedWatch(static_cast<unsigned long>(getpid()), directory_);
}

}  // namespace tarvelo
