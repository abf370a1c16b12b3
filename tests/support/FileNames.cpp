/*
 * Builds path text and hidden files to suit the platform, so that tests can state their
 * expectations once.
 */
#include "FileNames.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "TestSupport.h"
#include "core/Paths.h"

namespace tarvelo::test {

std::u16string Sep(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c == u'|') c = PathDelim;
  }
  return out;
}

std::u16string CreateHiddenFile(const std::filesystem::path& folder, const std::u16string& stem) {
#ifdef _WIN32
  auto path = folder / ToPath(stem);
  WriteFile(path, "x");
  // Windows hides by attribute, so the name stays as it was.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return stem;
#else
  std::u16string name = u"." + stem;
  WriteFile(folder / ToPath(name), "x");
  // Here the name itself hides the file: stem "a" gives ".a", which callers must use from then on.
  return name;
#endif
}

}  // namespace tarvelo::test
