/*
 * Checks that the Windows folders exist and are named without a final backslash, while the
 * installation folder ends in one, so that a file name can be appended directly.
 */
#include <gtest/gtest.h>

#include "system/FileSystem.h"
#include "system/SpecialFolders.h"

namespace tarvelo {
namespace {

TEST(SpecialFoldersWin, FoldersExistWithoutTrailingSeparator) {
  for (const auto& dir : {GetCommonAppDataDir(), GetAppDataDir(), GetDesktopDir()}) {
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), u'\\');
    EXPECT_TRUE(DirectoryExists(dir));
  }
}

TEST(SpecialFoldersWin, InstallDirIsTheExecutablesFolder) {
  const auto dir = GetInstallDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), u'\\');
  EXPECT_TRUE(FileExists(dir + u"test_system.exe"));
}

}  // namespace
}  // namespace tarvelo
