#pragma once
// Points the named mutex at a folder of the test's own where the platform keeps one (Linux), so
// the tests leave nothing in the user's real runtime folder.
#ifndef _WIN32
#include <stdlib.h>

#include <filesystem>
#endif

#include "TestSupport.h"

namespace tarvelo::test {

inline void UseLockFolder([[maybe_unused]] const TempDir& dir) {
#ifndef _WIN32  // Windows: the user's local application data, in the test's Wine prefix
  // Private, as a runtime folder is: the lock takes no other.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
#endif
}

}  // namespace tarvelo::test
