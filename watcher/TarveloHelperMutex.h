#pragma once
// The watcher's single-instance guard: one watcher per namespace (and, on Linux, per user).
#include <string>

namespace tarvelo {

enum class TMutexResult { Created, AlreadyExists, Failed };

// Creates the named mutex/lock and keeps it until the process ends (or ReleaseNamedMutex).
// Backends: TarveloHelperMutex_win.cpp (CreateMutexW), TarveloHelperMutex_flock.cpp (flock).
TMutexResult CreateNamedMutex(const std::u16string& name);
void ReleaseNamedMutex();

// The guard's start-up routine. argCount counts the arguments without the program itself.
// Returns false when another watcher of the namespace runs: the caller ends at once with 0.
bool TarveloHelperMutexStartup(int argCount);

}  // namespace tarvelo
