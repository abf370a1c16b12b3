#include <gtest/gtest.h>

#include "core/CommandLine.h"

namespace tarvelo {
namespace {

TEST(JoinCommandLine, WritesQuotedElementsAndPrefixesAsWindowsExpects) {
  TCommandLine cmd = {
      {u"C:\\Programme\\Drucker\\gs\\gs8.70\\bin\\gswin32c.exe", true, u""},
      {u"-q", false, u""},
      {u"a4", false, u"-sPAPERSIZE="},
      {u"C:\\Users\\Jo\\Eigene Dateien\\Brief 100%%.pdf", true, u"-sOutputFile="},
      {u"-c", false, u""},
      {u"C:\\ProgramData\\x\\job 1.tmp", true, u""},
  };
  EXPECT_EQ(JoinCommandLine(cmd),
            u"\"C:\\Programme\\Drucker\\gs\\gs8.70\\bin\\gswin32c.exe\" -q -sPAPERSIZE=a4 "
            u"-sOutputFile=\"C:\\Users\\Jo\\Eigene Dateien\\Brief 100%%.pdf\" -c "
            u"\"C:\\ProgramData\\x\\job 1.tmp\"");
}

// Each element must come back whole and unchanged from the C runtime's split of the text.
TEST(JoinCommandLine, QuotesSoThatEveryElementSplitsBackUnchanged) {
  struct Case {
    TCommandArg arg;
    std::u16string text;
  };
  const Case cases[] = {
      // A quoted folder ending in "\": the backslash must not escape the closing quote.
      {{u"C:\\Temp\\", true, u""}, u"\"C:\\Temp\\\\\""},
      {{u"C:\\a b\\\\", true, u"-sOutputFile="}, u"-sOutputFile=\"C:\\a b\\\\\\\\\""},
      // Quotes inside, with and without backslashes before them.
      {{u"say \"hi\"", true, u""}, u"\"say \\\"hi\\\"\""},
      {{u"a\\\"b", false, u""}, u"\"a\\\\\\\"b\""},
      // Backslashes not before a quote stay as they are.
      {{u"\\\\server\\share\\x", false, u""}, u"\\\\server\\share\\x"},
      // Blanks, tabs and the empty text need quotes even when the element is not marked quoted.
      {{u"two words", false, u""}, u"\"two words\""},
      {{u"a\tb", false, u""}, u"\"a\tb\""},
      {{u"", false, u""}, u"\"\""},
      {{u"x y\\", false, u"-s"}, u"\"-sx y\\\\\""},
      // "%" has no meaning without a command interpreter.
      {{u"100%%", false, u"-sOutputFile="}, u"-sOutputFile=100%%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinCommandLine({{u"p", false, u""}, c.arg}), u"p " + c.text)
        << "element: " << std::string(c.arg.Value.begin(), c.arg.Value.end());
  }
}

TEST(JoinCommandLine, EmptyElementsStayVisible) {
  EXPECT_EQ(JoinCommandLine({}), u"");
  EXPECT_EQ(JoinCommandLine({{u"", true, u""}, {u"", false, u"-x="}, {u"", false, u""}}),
            u"\"\" -x= \"\"");
}

}  // namespace
}  // namespace tarvelo
