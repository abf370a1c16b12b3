/*
 * Hides a file by a leading dot, so the returned name differs from the stem: "x" gives ".x".
 */
#include "FoundationSupport.h"
#include "TestSupport.h"

namespace tarvelo::test {

std::u16string CreateHiddenFile(const std::filesystem::path& folder, const std::u16string& stem) {
  std::u16string name = u"." + stem;
  WriteFile(folder / ToPath(name), "x");
  return name;
}

}  // namespace tarvelo::test
