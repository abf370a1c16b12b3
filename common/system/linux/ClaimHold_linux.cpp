#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/Text.h"
#include "system/ClaimHold.h"
#include "system/FileSystem.h"

namespace tarvelo {

namespace {

// An flock on the claimed file itself, taken without waiting; -1 when it cannot be had.
int LockFile(const std::u16string& path, int& error) {
  int fd = open(ToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  int r;
  while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) return fd;
  error = errno;
  close(fd);
  return -1;
}

}  // namespace

std::error_code TClaimHold::Hold(const std::u16string& path) {
  Release();
  int error = 0;
  handle_ = LockFile(path, error);
  return handle_ >= 0 ? std::error_code() : std::error_code(error, std::system_category());
}

void TClaimHold::Release() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code TClaimHold::Dispose(const std::u16string& path, const std::u16string& asideName) {
  // An flock does not keep the holder from deleting or renaming the file.
  std::error_code removed = RemoveFile(path);
  if (removed && (!RenameFile(path, asideName) || !FileExists(path))) removed.clear();
  Release();
  return removed;
}

bool IsClaimHeld(const std::u16string& path) {
  int error = 0;
  const int fd = LockFile(path, error);
  if (fd >= 0) close(fd);
  return fd < 0 && error == EWOULDBLOCK;
}

}  // namespace tarvelo
