/*
 * Pins the exact text that JoinCommandLine builds from elements made of a value, a quoting flag
 * and a prefix.
 */
#include <gtest/gtest.h>

#include "core/CommandLine.h"

namespace tarvelo {
namespace {

// The prefix stays outside the quotes, as in -sOutputFile="...", and the doubled percent sign
// passes through unchanged.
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

// An empty quoted element still yields a pair of quotes.
TEST(JoinCommandLine, EmptyElementsStayVisible) {
  EXPECT_EQ(JoinCommandLine({}), u"");
  EXPECT_EQ(JoinCommandLine({{u"", true, u""}, {u"", false, u"-x="}}), u"\"\" -x=");
}

}  // namespace
}  // namespace tarvelo
