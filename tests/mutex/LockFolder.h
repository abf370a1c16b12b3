#pragma once
// Points the named mutex at a folder of the test's own where the platform keeps one (Linux), so
// the tests leave nothing in the user's real runtime folder.
#include "TestSupport.h"

namespace tarvelo::test {

void UseLockFolder(const TempDir& dir);

}  // namespace tarvelo::test
