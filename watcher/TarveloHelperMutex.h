#pragma once
// The watcher's single-instance guard: one watcher per namespace and user.
#include <string>

namespace tarvelo {

enum class TMutexResult { Created, AlreadyExists, Failed };

// Creates the named mutex and keeps it until the process ends (or ReleaseNamedMutex): a lock of
// the user's own (system/UserLock.h).
TMutexResult CreateNamedMutex(const std::u16string& name);
void ReleaseNamedMutex();

// Why the guard could not be created (Failed): the place and the system's reason; set by the
// backends, empty otherwise.
std::u16string& GuardFailure();

// The guard's start-up routine. argCount counts the arguments without the program itself.
// Returns false when another watcher of the namespace runs: the caller ends at once with 0.
bool TarveloHelperMutexStartup(int argCount);

}  // namespace tarvelo
