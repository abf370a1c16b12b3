/*
 * Checks that LowerCase folds umlauts like ASCII letters and leaves digits, dots and ß alone.
 */
#include <gtest/gtest.h>

#include "system/LowerCase.h"

namespace tarvelo {
namespace {

TEST(LowerCase, CoversTheWholeTextBeyondAscii) {
  EXPECT_EQ(LowerCase(u"JOB1.PS ÄÖÜ Straße"), u"job1.ps äöü straße");
  EXPECT_EQ(LowerCase(u""), u"");
}

}  // namespace
}  // namespace tarvelo
