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

// The levels keep what their setup gave them; only the user's folder is made, private.
TEST(SpoolDirectory, UsersFolderPrivateAndLevelsLeftAlone) {
  Umask mask(022);
  TempDir root;
  const auto ns = root.path() / "tarvelo" / "mein ns";
  std::filesystem::create_directories(ns);
  chmod((root.path() / "tarvelo").c_str(), 0755);
  chmod(ns.c_str(), 0711);
  const auto spool = root.dir() + u"tarvelo/mein ns/user1/";

  EXPECT_TRUE(ForceSpoolDirectory(spool));
  EXPECT_EQ(ModeOf(root.path() / "tarvelo"), 0755u);
  EXPECT_EQ(ModeOf(ns), 0711u);
  EXPECT_EQ(ModeOf(ns / "user1"), 0700u);
  EXPECT_TRUE(ForceSpoolDirectory(spool));  // a second start finds it as it should be
}

// A level this process may not write is the system's: the folder is awaited, not made.
TEST(SpoolDirectory, LevelNotWritableIsNotOursToMakeIn) {
  if (geteuid() == 0) GTEST_SKIP() << "no mode bit keeps root from writing";
  TempDir root;
  std::filesystem::create_directory(root.path() / "ns");
  chmod((root.path() / "ns").c_str(), 0555);
  EXPECT_FALSE(MayMakeSpoolFolder(root.dir() + u"ns/user1/"));
  EXPECT_FALSE(ForceSpoolDirectory(root.dir() + u"ns/user1/"));
  chmod((root.path() / "ns").c_str(), 0755);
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
