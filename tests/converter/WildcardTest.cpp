#include <gtest/gtest.h>

#include "FileSearch.h"
#include "core/Text.h"

namespace tarvelo {
namespace {

struct MatchCase {
  std::u16string_view name;
  std::u16string_view mask;
  bool matches;
};

TEST(WildcardMatch, AnchoredMatchTable) {
  const MatchCase cases[] = {
      // The converter's mask, after FindFiles has lowercased both sides.
      {u"job1.ps", u"*.ps", true},
      {u".ps", u"*.ps", true},
      {u"a.b.ps", u"*.ps", true},
      {u"job1.ps.tmp", u"*.ps", false},
      {u"job1.psx", u"*.ps", false},
      {u"ps", u"*.ps", false},
      {u"job1.tmp", u"*.ps", false},
      // Exact code units: the matcher itself does not fold case.
      {u"JOB1.PS", u"*.ps", false},
      {u"anything at all", u"*", true},
      {u"", u"*", true},
      {u"x", u"?", true},
      {u"", u"?", false},
      {u"xy", u"?", false},
      {u"", u"", true},
      {u"a", u"", false},
      {u"aXbYc", u"a*b*c", true},
      {u"abc", u"a*b*c", true},
      {u"aXcYb", u"a*b*c", false},
      {u"abcbc", u"a*bc", true},  // the literal run retried at a later position
      {u"ab", u"a**b", true},
      {u"mississippi", u"m*iss*pi", true},
      {u"mississippi", u"m*iss*ppx", false},
      {u"job?.ps", u"job1.ps", false},
      {u"job1.ps", u"job?.ps", true},
      {u"ab", u"*?", true},
      // "?" straight after "*" is not retried at later positions: plain matching would accept.
      {u"aaa", u"*?a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name) + " ~ " + ToUtf8(c.mask));
    EXPECT_EQ(WildcardMatch(c.name, c.mask), c.matches);
  }
}

}  // namespace
}  // namespace tarvelo
