#pragma once
// Internal to the Win32 files: a lock of the user's own, for the watcher's guard and the
// converters' turn. A byte-range lock on a file in the user's local application-data folder:
// one per user (all of that user's sessions share it, as they share the spool folder), released
// by the system when the holder dies, and out of reach of other users, who can neither create
// nor open anything in another user's profile.
#include <windows.h>

#include <string>

namespace tarvelo::win {

enum class TLockTry { Taken, Busy, Failed };

// Tries, without waiting, to take the lock called name. Taken: file is the open lock file;
// closing it releases the lock. Failed: GetLastError tells why, and cause (when given) says it as
// "<name>: <the system's reason>".
TLockTry TryUserLock(const std::u16string& name, HANDLE& file, std::u16string* cause = nullptr);

}  // namespace tarvelo::win
