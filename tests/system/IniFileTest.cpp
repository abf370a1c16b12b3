/*
 * Reads and writes single INI values through TIniFile on files in a temporary folder. The input
 * comes from the test helper or from WriteString itself; results are read back through TIniFile
 * or, where the rest of the file matters, as plain lines. The write tests make a new TIniFile for
 * each call, so the object itself carries nothing from a write to the read that checks it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "core/Errors.h"
#include "system/IniFile.h"

namespace tarvelo {
namespace {

using test::TempDir;

// The lines with content; the Windows service may drop blank lines when it rewrites a file.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at '\n' only, so CRLF text leaves "a=1\r"; the '\r' goes first, and a line that
    // held nothing else then counts as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(IniFile, MissingFileSectionOrKeyGiveTheDefault) {
  TempDir dir;
  // No such file was made: reading raises no error and hands back the caller's default, empty or
  // not.
  TIniFile missing(dir.dir() + u"none.ini");
  EXPECT_EQ(missing.ReadString(u"settings", u"savepath", u""), u"");
  EXPECT_EQ(missing.ReadString(u"settings", u"savepath", u"dflt"), u"dflt");

  test::WriteFile(dir.path() / "t.ini", "[settings]\nsavepath=X\n[other]\nkey=Y\n");
  TIniFile ini(dir.dir() + u"t.ini");
  EXPECT_EQ(ini.ReadString(u"nosection", u"savepath", u""), u"");
  EXPECT_EQ(ini.ReadString(u"settings", u"nokey", u""), u"");
  EXPECT_EQ(ini.ReadString(u"settings", u"key", u""), u"");  // belongs to another section
  EXPECT_EQ(ini.ReadString(u"settings", u"savepath", u""), u"X");
}

TEST(IniFile, NamesIgnoreCaseAndBlanksAroundNamesAndValues) {
  TempDir dir;
  // Only the outer blanks go: "  a b  " is read as "a b", and "[ Settings ]" is found as SETTINGS.
  test::WriteFile(dir.path() / "t.ini", "[ Settings ]\n  SavePath =  a b  \n");
  TIniFile ini(dir.dir() + u"t.ini");
  EXPECT_EQ(ini.ReadString(u"SETTINGS", u"savepath", u""), u"a b");
}

TEST(IniFile, LongValueArrivesCutTo2047) {
  TempDir dir;
  std::string value;
  // Cycling letters show a wrong part of the value as well as a wrong length, which one repeated
  // letter could not.
  for (int i = 0; i < 3000; ++i) value.push_back(static_cast<char>('a' + i % 26));
  test::WriteFile(dir.path() / "t.ini", "[settings]\nsavepath=" + value + "\n");
  TIniFile ini(dir.dir() + u"t.ini");
  const auto read = ini.ReadString(u"settings", u"savepath", u"");
  EXPECT_EQ(read, std::u16string(value.begin(), value.begin() + 2047));
}

TEST(IniFile, WriteCreatesFileSectionAndKey) {
  TempDir dir;
  const auto file = dir.dir() + u"tarvelo.ini";
  TIniFile(file).WriteString(u"settings", u"savepath", u"D:\\Ablage ä\\");
  EXPECT_EQ(TIniFile(file).ReadString(u"settings", u"savepath", u""), u"D:\\Ablage ä\\");
  TIniFile(file).WriteString(u"more", u"k", u"v");
  // [settings] need not be the last section by now: a key simply appended to the file would land
  // in [more], and reading it from [settings] would give the empty default.
  TIniFile(file).WriteString(u"settings", u"other", u"w");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString(u"settings", u"savepath", u""), u"D:\\Ablage ä\\");
  EXPECT_EQ(ini.ReadString(u"settings", u"other", u""), u"w");
  EXPECT_EQ(ini.ReadString(u"more", u"k", u""), u"v");
}

TEST(IniFile, WriteKeepsEveryOtherLine) {
  TempDir dir;
  test::WriteFile(dir.path() / "t.ini",
                  "; Kommentar\n[first]\na=1\n\n[settings]\nsavepath=old\nx=2\n\n[last]\nb=3\n");
  TIniFile(dir.dir() + u"t.ini").WriteString(u"settings", u"savepath", u"new");
  // The order counts too: savepath is replaced where it stood, before x=2, not removed and added
  // again at the section's end.
  EXPECT_EQ(Lines(test::ReadFile(dir.path() / "t.ini")),
            (std::vector<std::string>{"; Kommentar", "[first]", "a=1", "[settings]", "savepath=new",
                                      "x=2", "[last]", "b=3"}));
}

TEST(IniFile, FailedWriteNamesTheFullPath) {
  TempDir dir;
  // The last character of dir.dir() is the platform's separator, reused here to join the names.
  // The folder "missing" is never made, so the write has nowhere to go.
  const auto file = dir.dir() + u"missing" + dir.dir().back() + u"tarvelo.ini";
  try {
    TIniFile(file).WriteString(u"settings", u"savepath", u"x");
    FAIL() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"In " + file + u" kann nicht geschrieben werden");
  }
}

}  // namespace
}  // namespace tarvelo
