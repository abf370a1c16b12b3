#include <gtest/gtest.h>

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

  EXPECT_FALSE(RenameFile(d + u"job.ps", d + u"taken.tmp"));
  EXPECT_EQ(test::ReadFile(dir.path() / "taken.tmp"), "other");
  EXPECT_TRUE(FileExists(d + u"job.ps"));

  EXPECT_TRUE(RenameFile(d + u"job.ps", d + u"job.tmp"));
  EXPECT_FALSE(FileExists(d + u"job.ps"));
  EXPECT_EQ(test::ReadFile(dir.path() / "job.tmp"), "job");
  EXPECT_FALSE(RenameFile(d + u"job.ps", d + u"again.tmp"));  // already claimed

  EXPECT_TRUE(RemoveFile(d + u"job.tmp"));
  EXPECT_FALSE(RemoveFile(d + u"job.tmp"));
  EXPECT_FALSE(FileExists(d + u"job.tmp"));
}

TEST(FileSystem, ForceDirectoriesCreatesEveryMissingLevel) {
  TempDir dir;
  const auto deep = dir.dir() + Sep(u"a|b ä|c|");
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(ForceDirectories(deep.substr(0, deep.size() - 1)));  // exists already

  test::WriteFile(dir.path() / "file", "x");
  EXPECT_FALSE(ForceDirectories(dir.dir() + Sep(u"file|sub")));
  EXPECT_FALSE(DirectoryExists(dir.dir() + u"file"));
}

}  // namespace
}  // namespace tarvelo
