/*
 * Tells whether a file name has appeared in or vanished from one folder, through an inotify watch
 * that the constructor sets up and Changed polls. The first hit is latched in Impl, so later calls
 * return true at once. Without a watch, Changed sleeps out the wait and returns false.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

#include "core/Text.h"
#include "system/NameChangeWatch.h"

namespace tarvelo {

struct TNameChangeWatch::Impl {
  int fd = -1;
  bool changed = false;
};

TNameChangeWatch::TNameChangeWatch(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->fd < 0) return;
  if (inotify_add_watch(impl_->fd, ToUtf8(folder).c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    close(impl_->fd);
    impl_->fd = -1;
  }
}

TNameChangeWatch::~TNameChangeWatch() {
  if (impl_->fd >= 0) close(impl_->fd);
}

bool TNameChangeWatch::Changed(int milliseconds) {
  if (impl_->changed) return true;
  if (impl_->fd < 0) {
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return false;
  }
  pollfd ready{impl_->fd, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return false;
  alignas(inotify_event) char buffer[4096];
  ssize_t got;
  // The descriptor is non-blocking, so this drains the queue and ends when read finds nothing
  // more.
  while ((got = read(impl_->fd, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // A subfolder's name is no file name.
      if (!(event->mask & IN_ISDIR) && !(event->mask & IN_IGNORED)) impl_->changed = true;
      // Records vary in size: len counts the name with its padding.
      p += sizeof(inotify_event) + event->len;
    }
  }
  return impl_->changed;
}

}  // namespace tarvelo
