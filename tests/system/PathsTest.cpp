/*
 * Checks how spool, settings and INI paths are composed and which login names are accepted. Paths
 * are written with '|' where the platform's separator belongs and go through Sep, so one
 * expectation serves all platforms.
 */
#include <gtest/gtest.h>

#include "FileNames.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo {
namespace {

using test::Sep;

TEST(Paths, WorkedExampleComposesSpoolAndSettingsPaths) {
  const auto spool = ComposeSpoolDir(Sep(u"C:|ProgramData"), u"standard", u"user1");
  EXPECT_EQ(spool, Sep(u"C:|ProgramData|tarvelo|standard|user1|"));
  const auto settings = ComposeSettingsDir(Sep(u"C:|Users|user1|AppData|Roaming"), u"standard");
  EXPECT_EQ(settings, Sep(u"C:|Users|user1|AppData|Roaming|tarvelo|standard|"));
  EXPECT_EQ(ComposeSettingsFile(settings),
            Sep(u"C:|Users|user1|AppData|Roaming|tarvelo|standard|tarvelo.ini"));
  // Unlike the spool and settings folders, this one comes back without a separator at its end.
  EXPECT_EQ(ComposeShutdownDir(Sep(u"|opt|tv|")), Sep(u"|opt|tv|res"));
}

TEST(Paths, NamespaceAndUserAreUsedUnchanged) {
  // The outer blanks and the dot stay; trimming them would lead to another folder.
  EXPECT_EQ(ComposeSpoolDir(u"base", u" mein Namespace. ", u"Jörg Ü"),
            Sep(u"base|tarvelo| mein Namespace. |Jörg Ü|"));
  EXPECT_EQ(ComposeSettingsDir(u"base", u" mein Namespace. "),
            Sep(u"base|tarvelo| mein Namespace. |"));
  // With or without the trailing separator the result is the same, with none doubled.
  EXPECT_EQ(GlobalIniPath(Sep(u"|inst")), Sep(u"|inst|res|global.ini"));
  EXPECT_EQ(GlobalIniPath(Sep(u"|inst|")), Sep(u"|inst|res|global.ini"));
}

TEST(LoginName, At254UnitsWholeBeyondUnknown) {
  const std::u16string name254(254, u'n');
  // 254 units pass whole, 255 are replaced rather than cut, and false discards even a good name.
  EXPECT_EQ(AcceptLoginName(name254, true), name254);
  EXPECT_EQ(AcceptLoginName(name254 + u"n", true), u"Unknown");
  EXPECT_EQ(AcceptLoginName(u"user1", false), u"Unknown");
  EXPECT_EQ(AcceptLoginName(u"user1", true), u"user1");
}

TEST(LoginName, ThePlatformDeliversAName) {
  const auto name = GetLoginName();
  EXPECT_FALSE(name.empty());
  // "Unknown" is the substitute for a name that could not be had.
  EXPECT_NE(name, u"Unknown");
  EXPECT_LE(name.size(), 254u);
}

}  // namespace
}  // namespace tarvelo
