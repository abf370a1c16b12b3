/*
 * Hides a file by its attributes, which can be set only once it exists; the name therefore stays
 * the stem as given.
 */
#include <windows.h>

#include "FoundationSupport.h"
#include "TestSupport.h"

namespace tarvelo::test {

std::u16string CreateHiddenFile(const std::filesystem::path& folder, const std::u16string& stem) {
  auto path = folder / ToPath(stem);
  WriteFile(path, "x");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return stem;
}

}  // namespace tarvelo::test
