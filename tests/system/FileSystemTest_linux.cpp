/*
 * Covers what only POSIX can show: the exact cause behind a failure, and the mode bits and owner
 * of the spool folder. The tests build a tree with chosen modes, call the function, and read the
 * modes back with ModeOf. Modes that matter are set with chmod, because those given at creation
 * are cut by the umask.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "TestSupport.h"
#include "system/FileSystem.h"

namespace tarvelo {
namespace {

using test::TempDir;

// Uses lstat, so a symbolic link is judged itself and not its target. The mask 07777 drops the
// file type and keeps the permission, setuid, setgid and sticky bits.
mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Sets the umask of the whole process for one scope. umask() returns the previous mask, which the
// destructor puts back, so later tests are not affected.
struct Umask {
  explicit Umask(mode_t m) : old(umask(m)) {}
  ~Umask() { umask(old); }
  mode_t old;
};

// The levels keep what their setup gave them; only the user's folder is made, private.
// A failure carries the system's cause, which the callers show.
TEST(FileOperations, FailuresTellTheirCause) {
  TempDir dir;
  const std::u16string d = dir.dir();
  ASSERT_EQ(ForceDirectories(d + u"a"), std::error_code());
  test::WriteFile(test::ToPath(d + u"a/job.ps"), "x");
  test::WriteFile(test::ToPath(d + u"a/taken.tmp"), "y");
  EXPECT_EQ(RenameFile(d + u"a/job.ps", d + u"a/taken.tmp"), std::errc::file_exists);
  EXPECT_EQ(RemoveFile(d + u"a/missing.ps"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(ForceDirectories(d + u"a/job.ps/sub"), std::errc::not_a_directory);
  EXPECT_EQ(ForceSpoolDirectory(d + u"a/job.ps"), std::errc::operation_not_permitted)
      << "a file in the folder's place is not the user's folder";
}

TEST(SpoolDirectory, UsersFolderPrivateAndLevelsLeftAlone) {
  // Under 022 a folder made with mode 0777 comes out as 0755, so the 0700 expected below cannot
  // come from the umask.
  Umask mask(022);
  TempDir root;
  const auto ns = root.path() / "tarvelo" / "mein ns";
  std::filesystem::create_directories(ns);
  chmod((root.path() / "tarvelo").c_str(), 0755);
  // 0711 differs from what creation under this umask gives, so a level whose mode was reset would
  // be noticed.
  chmod(ns.c_str(), 0711);
  const auto spool = root.dir() + u"tarvelo/mein ns/user1/";

  EXPECT_EQ(ForceSpoolDirectory(spool), std::error_code());
  EXPECT_EQ(ModeOf(root.path() / "tarvelo"), 0755u);
  EXPECT_EQ(ModeOf(ns), 0711u);
  EXPECT_EQ(ModeOf(ns / "user1"), 0700u);
  EXPECT_EQ(ForceSpoolDirectory(spool),
            std::error_code());  // a second start finds it as it should be
}

// A level this process may not write is the system's: the folder is awaited, not made.
TEST(SpoolDirectory, LevelNotWritableIsNotOursToMakeIn) {
  if (geteuid() == 0) GTEST_SKIP() << "no mode bit keeps root from writing";
  TempDir root;
  std::filesystem::create_directory(root.path() / "ns");
  chmod((root.path() / "ns").c_str(), 0555);
  EXPECT_FALSE(MayMakeSpoolFolder(root.dir() + u"ns/user1/"));
  EXPECT_NE(ForceSpoolDirectory(root.dir() + u"ns/user1/"), std::error_code());
  chmod((root.path() / "ns").c_str(), 0755);
}

// Each refused folder breaks one condition: foreign owner, mode 0750, a link, a plain file.
// "target" meets them all and is accepted last, which shows that "link" was refused for being a
// link and not for what it points to.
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

  // Only root can give a folder away, so the foreign owner is tried only then.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((base / "foreign").c_str(), 65534, 65534), 0);
    EXPECT_NE(ForceSpoolDirectory(root.dir() + u"foreign/"), std::error_code());
  }
  EXPECT_NE(ForceSpoolDirectory(root.dir() + u"open/"),
            std::error_code());  // others may look in: not used
  // The refused folder keeps its mode: it is not tightened to 0700 and then used.
  EXPECT_EQ(ModeOf(base / "open"), 0750u);
  EXPECT_NE(ForceSpoolDirectory(root.dir() + u"link/"), std::error_code());
  EXPECT_NE(ForceSpoolDirectory(root.dir() + u"file/"), std::error_code());
  EXPECT_EQ(ForceSpoolDirectory(root.dir() + u"target/"), std::error_code());
}

}  // namespace
}  // namespace tarvelo
