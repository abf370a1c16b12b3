/*
 * Checks that a path splits right after its last separator, so that folder part and name joined
 * give the path again, even when one is empty.
 */
#include <gtest/gtest.h>

#include "FileNames.h"
#include "core/Paths.h"

namespace tarvelo {
namespace {

using test::Sep;

TEST(Paths, SplittingAtTheLastSeparator) {
  EXPECT_EQ(ExtractFilePath(Sep(u"|a|b|c.ps")), Sep(u"|a|b|"));
  EXPECT_EQ(ExtractFileName(Sep(u"|a|b|c.ps")), u"c.ps");
  EXPECT_EQ(ExtractFilePath(u"c.ps"), u"");
  EXPECT_EQ(ExtractFileName(Sep(u"|a|")), u"");
  EXPECT_EQ(IncludeTrailingPathDelimiter(Sep(u"|a")), Sep(u"|a|"));
  EXPECT_EQ(IncludeTrailingPathDelimiter(Sep(u"|a|")), Sep(u"|a|"));
}

}  // namespace
}  // namespace tarvelo
