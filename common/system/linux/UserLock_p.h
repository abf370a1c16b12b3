#pragma once
// Linux backends only: a lock of the user's own (an flock on a file in the user's runtime folder),
// per user like a Windows session object, released by the kernel when the process dies and out
// of reach of other users. Shared by the watcher's guard and the converters' turn.
#include <string>

namespace tarvelo::posix {

enum class TLockTry { Taken, Busy, Failed };

// Tries, without waiting, to take the lock called name. Taken: fd is the open lock file; closing
// it releases the lock.
TLockTry TryUserLock(const std::u16string& name, int& fd);

}  // namespace tarvelo::posix
