/*
 * Replaces the runtime folder in this process's environment, so it affects only lookups made after
 * the call.
 */
#include <cstdlib>

#include "LockFolder.h"

namespace tarvelo::test {

void UseLockFolder(const TempDir& dir) {
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
}

}  // namespace tarvelo::test
