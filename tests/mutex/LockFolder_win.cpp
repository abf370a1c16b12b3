#include "LockFolder.h"

namespace tarvelo::test {

void UseLockFolder(const TempDir&) {}  // kernel objects live in the session, not in a folder

}  // namespace tarvelo::test
