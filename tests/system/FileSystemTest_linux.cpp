#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "system/FileSystem.h"

namespace tarvelo {
namespace {

using test::TempDir;

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

struct Umask {
  explicit Umask(mode_t m) : old(umask(m)) {}
  ~Umask() { umask(old); }
  mode_t old;
};

TEST(SpoolDirectory, SharedLevelsStickyAndOpenUserLevelPrivate) {
  Umask mask(022);
  TempDir root;
  std::filesystem::create_directory(root.path() / "spool");
  chmod((root.path() / "spool").c_str(), 0755);
  const auto spool = root.dir() + u"spool/tarvelo/mein ns/user1/";

  EXPECT_TRUE(ForceSpoolDirectory(spool));
  EXPECT_EQ(ModeOf(root.path() / "spool"), 0755u);  // existing levels are left alone
  EXPECT_EQ(ModeOf(root.path() / "spool/tarvelo"), 01777u);
  EXPECT_EQ(ModeOf(root.path() / "spool/tarvelo/mein ns"), 01777u);
  EXPECT_EQ(ModeOf(root.path() / "spool/tarvelo/mein ns/user1"), 0700u);
  EXPECT_TRUE(ForceSpoolDirectory(spool));  // a second start finds it as it should be
}

TEST(SpoolDirectory, UserFolderNotOwnedByTheUserIsRefused) {
  TempDir root;
  const auto base = root.path();
  std::filesystem::create_directory(base / "foreign");
  chmod((base / "foreign").c_str(), 0700);
  std::filesystem::create_directory(base / "open");
  chmod((base / "open").c_str(), 0750);
  std::filesystem::create_directory(base / "target");
  chmod((base / "target").c_str(), 0700);
  std::filesystem::create_directory_symlink(base / "target", base / "link");
  test::WriteFile(base / "file", "x");

  if (geteuid() == 0) {
    ASSERT_EQ(chown((base / "foreign").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ForceSpoolDirectory(root.dir() + u"foreign/"));
  }
  EXPECT_FALSE(ForceSpoolDirectory(root.dir() + u"open/"));  // others may look in: not used
  EXPECT_EQ(ModeOf(base / "open"), 0750u);
  EXPECT_FALSE(ForceSpoolDirectory(root.dir() + u"link/"));
  EXPECT_FALSE(ForceSpoolDirectory(root.dir() + u"file/"));
  EXPECT_TRUE(ForceSpoolDirectory(root.dir() + u"target/"));
}

}  // namespace
}  // namespace tarvelo
