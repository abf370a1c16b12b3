#include <gtest/gtest.h>

#include <string>

#include "FileNames.h"
#include "core/SpoolPaths.h"
#include "core/Text.h"

namespace tarvelo::spool {
namespace {

using test::Sep;

// The programs (UTF-16) and the CUPS side (UTF-8) must reach the same folders: each case is
// composed in both and compared with one expectation ("|" is the platform's separator).
TEST(SpoolPaths, LevelsBelowTheBaseInBothEncodings) {
  struct Case {
    const char* what;
    std::u16string base, ns, user;
    std::u16string top, nsLevel, userFolder;
  } cases[] = {
      {"the machine's data folder on Windows", u"C:|ProgramData", u"standard", u"user1",
       u"C:|ProgramData|tarvelo", u"C:|ProgramData|tarvelo|standard",
       u"C:|ProgramData|tarvelo|standard|user1"},
      {"the common data folder on Linux", u"|var|spool", u"standard", u"anna",
       u"|var|spool|tarvelo", u"|var|spool|tarvelo|standard", u"|var|spool|tarvelo|standard|anna"},
      {"namespace and user taken as they are", u"base", u" mein Namespace. ", u"Jörg Ü",
       u"base|tarvelo", u"base|tarvelo| mein Namespace. ",
       u"base|tarvelo| mein Namespace. |Jörg Ü"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TreePaths wide = TreeBelow(Sep(c.base), c.ns, c.user);
    EXPECT_EQ(wide.top, Sep(c.top));
    EXPECT_EQ(wide.nsLevel, Sep(c.nsLevel));
    EXPECT_EQ(wide.userFolder, Sep(c.userFolder));
    const TreePathsUtf8 utf8 = TreeBelow(ToUtf8(Sep(c.base)), ToUtf8(c.ns), ToUtf8(c.user));
    EXPECT_EQ(utf8.top, ToUtf8(wide.top));
    EXPECT_EQ(utf8.nsLevel, ToUtf8(wide.nsLevel));
    EXPECT_EQ(utf8.userFolder, ToUtf8(wide.userFolder));
  }
}

}  // namespace
}  // namespace tarvelo::spool
