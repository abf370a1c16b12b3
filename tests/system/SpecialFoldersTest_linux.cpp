/*
 * Checks how the special folders are derived from environment variables, the user-dirs.dirs file,
 * the effective user and the running executable. HOME and the XDG variables are pointed at
 * temporary folders through EnvVar objects, so the real user's settings do not decide the results.
 * The variables belong to the whole process, so the overrides must outlive the calls they are
 * meant for.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "core/Text.h"
#include "system/FileSystem.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo {
namespace {

using test::EnvVar;
using test::TempDir;

std::u16string U(const std::filesystem::path& p) {
  return test::ToU16(p);
}

TEST(SpecialFoldersLinux, FoldersNamedByTheEnvironment) {
  TempDir home;
  EnvVar h("HOME", home.path().string());
  EnvVar common("TARVELO_COMMON_APPDATA", "/srv/common data");
  EnvVar config("XDG_CONFIG_HOME", std::nullopt);

  EXPECT_EQ(GetCommonAppDataDir(), u"/srv/common data");
  EXPECT_EQ(GetAppDataDir(), U(home.path()) + u"/.config");
  // No user-dirs.dirs exists in this home, so the desktop falls back to "Desktop" below it.
  EXPECT_EQ(GetDesktopDir(), U(home.path()) + u"/Desktop");
  EXPECT_EQ(ComposeSpoolDir(GetCommonAppDataDir(), u"standard", u"user1"),
            u"/srv/common data/tarvelo/standard/user1/");
  EXPECT_EQ(ComposeSettingsDir(GetAppDataDir(), u"standard"),
            U(home.path()) + u"/.config/tarvelo/standard/");
  {
    EnvVar own("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    EXPECT_EQ(GetAppDataDir(), U(home.path()) + u"/cfg");
  }
  {
    // A relative XDG_CONFIG_HOME is ignored as if unset, and not resolved against the current
    // folder.
    EnvVar relative("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(GetAppDataDir(), U(home.path()) + u"/.config");
  }
  // Nothing is created on the way.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 0);
}

// An empty variable counts as not set. Taken literally, it would leave the spool path without a
// base.
TEST(SpecialFoldersLinux, EmptyOverrideFallsBackToTheBuiltInSpoolBase) {
  EnvVar common("TARVELO_COMMON_APPDATA", "");
  EXPECT_EQ(GetCommonAppDataDir(), FromUtf8(TARVELO_COMMON_APPDATA_DEFAULT));
}

TEST(SpecialFoldersLinux, DesktopFromUserDirs) {
  struct Case {
    const char* label;
    const char* userDirs;
    const char* desktop;  // below HOME when relative
  };
  // Each text is a whole user-dirs.dirs file. In "escaped quote" the file holds $HOME/a\"b, which
  // must become a"b below the home. The last case guards against matching XDG_DESKTOP_DIR as a
  // mere prefix of a longer name.
  const Case cases[] = {
      {"home relative",
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       "Schreibtisch"},
      {"absolute, trailing slash", "XDG_DESKTOP_DIR=\"/srv/desk top/\"\n", "/srv/desk top"},
      {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", "a\"b"},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", ""},
      {"last one wins", "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", "two"},
      {"comment", "# XDG_DESKTOP_DIR=\"$HOME/x\"\n", "Desktop"},
      {"relative ignored", "XDG_DESKTOP_DIR=\"Desk\"\n", "Desktop"},
      {"other variable only", "XDG_DESKTOP_DIRX=\"$HOME/x\"\n", "Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir home;
    EnvVar h("HOME", home.path().string());
    EnvVar config("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    std::filesystem::create_directory(home.path() / "cfg");
    test::WriteFile(home.path() / "cfg" / "user-dirs.dirs", c.userDirs);
    std::string expected = c.desktop;
    // An empty entry stands for the home itself, without a trailing slash. "two" becomes the home
    // plus "/two", and "/srv/desk top" stays as it is.
    if (expected.empty()) {
      expected = home.path().string();
    } else if (expected.front() != '/') {
      expected = home.path().string() + "/" + expected;
    }
    EXPECT_EQ(ToUtf8(GetDesktopDir()), expected);
  }
}

TEST(SpecialFoldersLinux, LoginNameIsTheEffectiveUser) {
  EXPECT_EQ(ToUtf8(GetLoginName()), getpwuid(geteuid())->pw_name);
}

TEST(SpecialFoldersLinux, InstallDirIsTheExecutablesFolder) {
  const auto dir = GetInstallDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), u'/');
  // The test program looks for itself, so it must be built under the name test_system. The
  // trailing slash lets a file name be appended directly.
  EXPECT_TRUE(FileExists(dir + u"test_system"));
}

}  // namespace
}  // namespace tarvelo
