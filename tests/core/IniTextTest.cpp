/*
 * Checks that setting a value edits INI text in place and that a later lookup finds exactly that
 * value. The expected strings cover the whole text, so blank lines, line breaks and untouched keys
 * count as well.
 */
#include <gtest/gtest.h>

#include "core/IniText.h"

namespace tarvelo {
namespace {

TEST(IniText, NewKeyGoesAfterTheSectionsLastLineInTheFilesLineBreaks) {
  const std::string text = "[settings]\r\na=1\r\n\r\n[other]\r\nb=2";
  EXPECT_EQ(IniSetValue(text, u"Settings", u"savepath", u"p"),
            "[settings]\r\na=1\r\nsavepath=p\r\n\r\n[other]\r\nb=2");
  // "b=2" ends the text without a line break, so a "\r\n" goes before the new key and another
  // after it.
  EXPECT_EQ(IniSetValue(text, u"other", u"c", u"3"),
            "[settings]\r\na=1\r\n\r\n[other]\r\nb=2\r\nc=3\r\n");
  EXPECT_EQ(IniSetValue(text, u"new", u"k", u"v"),
            "[settings]\r\na=1\r\n\r\n[other]\r\nb=2\r\n\r\n[new]\r\nk=v\r\n");
  EXPECT_EQ(IniSetValue("", u"settings", u"k", u"v"), "[settings]\nk=v\n");
}

TEST(IniText, ReplacedValueIsTheOneThatIsRead) {
  // A repeated section: the first key line of that name, wherever it is, is the value.
  const std::string text = "[s]\nx=1\n[t]\nk=0\n[S]\n  K = old \nk=later\n";
  EXPECT_EQ(IniFindValue(text, u"s", u"k"), u"old");
  const std::string updated = IniSetValue(text, u"s", u"k", u"new");
  // The first [s] has no k, so the line in [S] is the one replaced: "K" keeps its case, the blanks
  // go, and "k=later" stays.
  EXPECT_EQ(updated, "[s]\nx=1\n[t]\nk=0\n[S]\nK=new\nk=later\n");
  EXPECT_EQ(IniFindValue(updated, u"s", u"k"), u"new");
  EXPECT_EQ(IniFindValue(text, u"s", u"missing"), std::nullopt);
  EXPECT_EQ(IniFindValue("k=v\n", u"s", u"k"), std::nullopt);  // key outside any section
}

}  // namespace
}  // namespace tarvelo
