#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "system/Settings.h"

namespace tarvelo {
namespace {

using test::TempDir;

struct NamespaceCase {
  const char* label;
  std::optional<std::string> globalIni;  // nothing: no res/global.ini at all
  std::u16string expected;
};

TEST(ReadNamespace, FromGlobalIniOrEmpty) {
  const NamespaceCase cases[] = {
      {"missing file", std::nullopt, u""},
      {"present", "[settings]\nnamespace=standard\n", u"standard"},
      {"inner blanks kept", "[settings]\nnamespace=mein Namespace 2\n", u"mein Namespace 2"},
      {"present but empty", "[settings]\nnamespace=\n", u""},
      {"key missing", "[settings]\nother=x\n", u""},
      {"section missing", "[other]\nnamespace=standard\n", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir install;
    if (c.globalIni) {
      std::filesystem::create_directory(install.path() / "res");
      test::WriteFile(install.path() / "res" / "global.ini", *c.globalIni);
    }
    EXPECT_EQ(ReadNamespace(install.dir()), c.expected);
    // The installation directory may come without its trailing separator.
    EXPECT_EQ(ReadNamespace(test::ToU16(install.path())), c.expected);
  }
}

TEST(ReadNamespace, UnreadableGlobalIniGivesEmpty) {
  TempDir install;
  // A folder where the file should be cannot be read as an INI file.
  std::filesystem::create_directories(install.path() / "res" / "global.ini");
  EXPECT_EQ(ReadNamespace(install.dir()), u"");
}

}  // namespace
}  // namespace tarvelo
