#pragma once
// A lock of the user's own, for the watcher's guard and the converters' turn, place in line,
// slots (and their gate) and panel places: per user (on Windows one for all of the user's
// sessions), released by the system when its holder dies, and out of other users' reach (never a
// name in a shared folder that another user could take first). Backends: win32/UserLock_win.cpp
// (LockFileEx on a file in the user's local application data), linux/UserLock_linux.cpp (flock on a
// file in the user's runtime folder, else in ~/.cache/tarvelo-locks).
#include <cstdint>
#include <string>
#include <utility>

namespace tarvelo {

enum class TLockTry { Taken, Busy, Failed };

class TUserLock {
 public:
  TUserLock() = default;
  ~TUserLock() { Release(); }
  TUserLock(const TUserLock&) = delete;
  TUserLock& operator=(const TUserLock&) = delete;

  // Takes the lock called name without waiting: Taken (also when this object holds it already),
  // Busy (another holds it), Failed (Failure() says why: the place and the system's reason).
  [[nodiscard]] TLockTry TryTake(const std::u16string& name);
  void Release();
  bool Held() const { return handle_ != kNone; }
  const std::u16string& Failure() const { return failure_; }
  // Exchanges what the two hold.
  friend void swap(TUserLock& a, TUserLock& b) noexcept {
    std::swap(a.handle_, b.handle_);
    std::swap(a.failure_, b.failure_);
  }

 private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;  // the open lock file: a descriptor or a HANDLE
  std::u16string failure_;
};

// The names of the user's locks, each per namespace.
namespace lockname {
std::u16string Guard(const std::u16string& ns);
std::u16string Turn(const std::u16string& ns);
std::u16string Line(const std::u16string& ns, int place);
std::u16string Slot(const std::u16string& ns, int index);
std::u16string SlotGate(const std::u16string& ns);
std::u16string PanelPlace(const std::u16string& ns, int index);
}  // namespace lockname

}  // namespace tarvelo
