#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LockFolder.h"
#include "TarveloHelperMutex.h"
#include "TestSupport.h"
#include "core/Text.h"

namespace fs = std::filesystem;

namespace tarvelo::test {
namespace {

class NamedMutexLinux : public ::testing::Test {
 protected:
  void SetUp() override { UseLockFolder(dir_); }
  void TearDown() override { ReleaseNamedMutex(); }

  // The order of the entries is not defined, so callers rely on their number or check each one
  // alike.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir_.path())) entries.push_back(e.path());
    return entries;
  }

  TempDir dir_;
};

TEST_F(NamedMutexLinux, EveryNameIsOnePlainFileInTheLockFolder) {
  // Names that would leave the folder, name the folder itself, or not fit a file name; the
  // encoded forms of some of them are given as names too, so that two names never share a file.
  const std::u16string longName(300, u'x');
  const std::vector<std::u16string> names = {
      u"../escape_mutex",
      u"a/b_mutex",
      u"a%2Fb_mutex",
      u".",
      u"..",
      u"%2E",
      u".hidden_mutex",
      u"mit Blanks_mutex",
      u"Grüße_mutex",
      longName,
      longName + u"y",
      u"~" + longName,
  };
  for (const auto& name : names) {
    // All twelve stay held together, so a name that shared the file of an earlier one would give
    // AlreadyExists here.
    EXPECT_EQ(CreateNamedMutex(name), TMutexResult::Created) << ToUtf8(name);
  }

  auto entries = Entries();
  EXPECT_EQ(entries.size(), names.size());
  for (const auto& e : entries) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e))) << e;
    // The usual limit for a file name on Linux is 255 bytes; the names of 300 letters and more
    // have to be shortened and still stay distinct.
    EXPECT_LE(e.filename().string().size(), 255u) << e;
  }
  // Here "../escape_mutex" would have landed had its slash been taken as part of a path.
  EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "escape_mutex"));
  // The same name finds the same file again.
  for (const auto& name : names) {
    EXPECT_EQ(CreateNamedMutex(name), TMutexResult::AlreadyExists) << ToUtf8(name);
  }
}

TEST_F(NamedMutexLinux, LockIsNotInheritedByChildren) {
  ASSERT_EQ(CreateNamedMutex(u"inherit_mutex"), TMutexResult::Created);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  // The links in /proc/self/fd show resolved paths, so this one is resolved as well before the two
  // are compared.
  auto lockFile = fs::canonical(entries[0]);

  int found = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) != lockFile) continue;
    ++found;
    int fd = std::stoi(e.path().filename().string());
    // Such a descriptor is closed on exec, so a started program cannot keep the lock file open.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
  // None found would mean that the flag was never looked at.
  EXPECT_EQ(found, 1);
}

// Without a runtime folder of ours that no one else may enter, the lock goes to a 0700 folder
// below the user's home, never to a shared folder where another user could take the name first.
TEST_F(NamedMutexLinux, FallsBackToAPrivateFolderInTheHome) {
  TempDir home;
  const fs::path fallback = home.path() / ".cache" / "tarvelo-locks";
  TempDir foreign;
  const bool canChown = geteuid() == 0 && chown(foreign.path().c_str(), 65534, 65534) == 0;
  TempDir open;
  fs::permissions(open.path(), fs::perms::owner_all | fs::perms::others_exec,
                  fs::perm_options::replace);
  WriteFile(dir_.path() / "plain-file", "");
  struct Case {
    const char* what;
    std::string runtimeDir;  // "-" leaves the variable unset
  };
  std::vector<Case> cases = {{"unset", "-"},
                             {"empty", ""},
                             {"missing", (dir_.path() / "missing").string()},
                             {"not a folder", (dir_.path() / "plain-file").string()},
                             {"open to others", open.path().string()}};
  if (canChown) cases.push_back({"someone else's", foreign.path().string()});

  const char* realHome = std::getenv("HOME");
  const std::string savedHome = realHome ? realHome : "";
  setenv("HOME", home.path().c_str(), 1);
  for (const auto& c : cases) {
    if (c.runtimeDir == "-") {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
    }
    std::u16string name = u"fallback-" + IntToStr(getpid()) + u"_mutex";
    EXPECT_EQ(CreateNamedMutex(name), TMutexResult::Created) << c.what;
    fs::path lock = fallback / ToUtf8(name);
    EXPECT_TRUE(fs::is_regular_file(lock)) << c.what;
    struct stat st {};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    ReleaseNamedMutex();
    fs::remove(lock);
  }
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace tarvelo::test
