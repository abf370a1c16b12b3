/*
 * Checks the special folders against the running Windows system, and how paths with a drive letter
 * are split.
 */
#include <gtest/gtest.h>

#include "core/Paths.h"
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
  // Unlike the folders above, this one ends with a separator, so a file name can be appended
  // directly.
  EXPECT_EQ(dir.back(), u'\\');
  EXPECT_TRUE(FileExists(dir + u"test_foundation.exe"));
}

TEST(PathsWin, DriveColonEndsAFolderPart) {
  // Without a backslash the colon is the last separator and stays with the folder, so both parts
  // still join to the full path.
  EXPECT_EQ(ExtractFilePath(u"C:job.ps"), u"C:");
  EXPECT_EQ(ExtractFileName(u"C:job.ps"), u"job.ps");
  EXPECT_EQ(ExtractFilePath(u"C:\\job.ps"), u"C:\\");
}

}  // namespace
}  // namespace tarvelo
