/*
 * Checks the conversions between UTF-8 and UTF-16, the writing of integers, and the exception type
 * that carries UTF-16 text. Malformed input does not fail: each bad byte or lone surrogate becomes
 * U+FFFD and the text around it is kept.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/Errors.h"
#include "core/Text.h"

namespace tarvelo {
namespace {

TEST(Text, Utf8RoundTripKeepsUmlautsAndSurrogatePairs) {
  const std::u16string text = u"Größe Ä € \U0001F5A8 end";
  const std::string utf8 =
      "Gr\xC3\xB6\xC3\x9F"
      "e \xC3\x84 \xE2\x82\xAC \xF0\x9F\x96\xA8 end";
  EXPECT_EQ(ToUtf8(text), utf8);
  EXPECT_EQ(FromUtf8(utf8), text);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  // Stray continuation, overlong "/", encoded surrogate, truncated tail.
  EXPECT_EQ(FromUtf8("a\x80"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(FromUtf8("x\xE2\x82"), u"x\uFFFD\uFFFD");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
}

TEST(Text, IntToStr) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(20), u"20");
  EXPECT_EQ(IntToStr(-7), u"-7");
  // The smallest value has no positive counterpart in int64_t, so negating it before writing the
  // digits would overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), u"9223372036854775807");
}

TEST(Errors, FormatSReplacesTheFirstPlaceholderOnly) {
  EXPECT_EQ(FormatS(u"In %s kann nicht geschrieben werden", u"C:\\a.ini"),
            u"In C:\\a.ini kann nicht geschrieben werden");
  EXPECT_EQ(FormatS(u"%s und %s", u"x"), u"x und %s");
  Exception e(u"Fehler ä");
  EXPECT_EQ(e.Message(), u"Fehler ä");
  // what() gives the same text as Message(), but in UTF-8.
  EXPECT_STREQ(e.what(), "Fehler \xC3\xA4");
}

}  // namespace
}  // namespace tarvelo
