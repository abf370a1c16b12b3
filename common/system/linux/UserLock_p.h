#pragma once
// Linux backends only: a lock of the user's own (an flock on a file in the user's runtime folder,
// else in a folder below the user's home), per user like a Windows session object, released by
// the kernel when the process dies and out of reach of other users: never in a shared folder,
// where another user could take the name first. Shared by the watcher's guard, the converters'
// turn and the conversion slots.
#include <string>

namespace tarvelo::posix {

enum class TLockTry { Taken, Busy, Failed };

// Tries, without waiting, to take the lock called name. Taken: fd is the open lock file; closing
// it releases the lock. Failed: cause says why (the place and the system's reason).
TLockTry TryUserLock(const std::u16string& name, int& fd, std::u16string* cause = nullptr);

}  // namespace tarvelo::posix
