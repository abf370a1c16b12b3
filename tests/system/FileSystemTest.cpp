/*
 * Exercises the file operations that behave alike on every platform, on real files below a TempDir
 * that each test makes for itself. The operations report through std::error_code, and a
 * default-constructed one means success. Failures are compared only as "not success", and most
 * results are also read back from the disk, so a wrong return value and a wrong effect both show.
 */
#include <gtest/gtest.h>

#include <system_error>

#include <filesystem>

#include "FileNames.h"
#include "TestSupport.h"
#include "system/FileSystem.h"

namespace tarvelo {
namespace {

using test::Sep;
using test::TempDir;

TEST(FileSystem, RenameNeverReplacesAnExistingFile) {
  TempDir dir;
  test::WriteFile(dir.path() / "job.ps", "job");
  test::WriteFile(dir.path() / "taken.tmp", "other");
  const auto d = dir.dir();

  // A taken target must fail the rename and leave both files as they were. POSIX rename() would
  // silently replace "taken.tmp", so its content is checked too.
  EXPECT_NE(RenameFile(d + u"job.ps", d + u"taken.tmp"), std::error_code());
  EXPECT_EQ(test::ReadFile(dir.path() / "taken.tmp"), "other");
  EXPECT_TRUE(FileExists(d + u"job.ps"));

  EXPECT_EQ(RenameFile(d + u"job.ps", d + u"job.tmp"), std::error_code());
  EXPECT_FALSE(FileExists(d + u"job.ps"));
  EXPECT_EQ(test::ReadFile(dir.path() / "job.tmp"), "job");
  EXPECT_NE(RenameFile(d + u"job.ps", d + u"again.tmp"), std::error_code());  // already claimed

  // Removing a file that is already gone is an error, not a quiet success.
  EXPECT_EQ(RemoveFile(d + u"job.tmp"), std::error_code());
  EXPECT_NE(RemoveFile(d + u"job.tmp"), std::error_code());
  EXPECT_FALSE(FileExists(d + u"job.tmp"));
}

TEST(FileSystem, ForceDirectoriesCreatesEveryMissingLevel) {
  TempDir dir;
  const auto deep = dir.dir() + Sep(u"a|b ä|c|");
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_EQ(ForceDirectories(deep), std::error_code());
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  // Cuts off the trailing separator: both spellings are accepted, and a folder that already exists
  // counts as success.
  EXPECT_EQ(ForceDirectories(deep.substr(0, deep.size() - 1)),
            std::error_code());  // exists already

  test::WriteFile(dir.path() / "file", "x");
  EXPECT_NE(ForceDirectories(dir.dir() + Sep(u"file|sub")), std::error_code());
  EXPECT_FALSE(DirectoryExists(dir.dir() + u"file"));
}

// The programs make only the user's own folder. Missing levels above it are the setup's to make:
// nothing is made and the folder is awaited. Something else in place of the level is a broken
// tree, which the caller reports rather than awaits.
TEST(SpoolDirectory, LevelsAboveTheUsersFolderAreNeverMade) {
  TempDir root;
  const auto spool = root.dir() + Sep(u"tarvelo|ns|user1|");
  EXPECT_FALSE(MayMakeSpoolFolder(spool));
  EXPECT_NE(ForceSpoolDirectory(spool), std::error_code());
  EXPECT_FALSE(std::filesystem::exists(root.path() / "tarvelo"));

  std::filesystem::create_directory(root.path() / "tarvelo");
  EXPECT_FALSE(MayMakeSpoolFolder(spool));
  EXPECT_NE(ForceSpoolDirectory(spool), std::error_code());
  EXPECT_FALSE(std::filesystem::exists(root.path() / "tarvelo" / "ns"));

  // True followed by a failure marks the broken tree. A level that is merely missing gives false
  // instead.
  test::WriteFile(root.path() / "tarvelo" / "ns", "not a folder");
  EXPECT_TRUE(MayMakeSpoolFolder(spool));
  EXPECT_NE(ForceSpoolDirectory(spool), std::error_code());
  std::filesystem::remove(root.path() / "tarvelo" / "ns");

  std::filesystem::create_directory(root.path() / "tarvelo" / "ns");
  EXPECT_TRUE(MayMakeSpoolFolder(spool));
  EXPECT_EQ(ForceSpoolDirectory(spool), std::error_code());
  EXPECT_TRUE(DirectoryExists(spool));
}

}  // namespace
}  // namespace tarvelo
