// The watcher keeps hearing: a spool folder that is removed, moved away or replaced while it runs
// is made again (or taken as it is made) and watched again; a folder it may not make is awaited.
#include <gtest/gtest.h>

#include <functional>

#include "Ghostscript.h"
#include "WatcherHarness.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

fs::path Folder(const fs::path& dirWithSeparator) {
  return dirWithSeparator.parent_path();
}

void MakePrivateFolder(const fs::path& dir) {
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

struct FolderChange {
  const char* name;
  std::function<void(const fs::path& spool)> change;
  bool oldFolderKept;  // spool + ".old" still exists afterwards
};

TEST(WatcherSpoolFolderGone, IsWatchedAgainAndTheNextPrintStartsAConverter) {
  const FolderChange changes[] = {
      {"removed (the watcher makes it again)", [](const fs::path& s) { fs::remove_all(s); }, false},
      {"moved away (the watcher makes it again)",
       [](const fs::path& s) { fs::rename(s, s.string() + ".old"); }, true},
      {"replaced by a new folder",
       [](const fs::path& s) {
         fs::rename(s, s.string() + ".old");
         MakePrivateFolder(s);
       },
       true},
      {"removed and made again at once",
       [](const fs::path& s) {
         fs::remove_all(s);
         MakePrivateFolder(s);
       },
       false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    Installation inst;
    UseRecorder(inst);
    ChildProcess watcher;
    ASSERT_TRUE(StartWatcher(watcher, inst));
    ASSERT_TRUE(WaitUntilWatching(watcher, inst));
    const fs::path spool = Folder(inst.spoolDir());

    c.change(spool);
    ASSERT_TRUE(WaitUntilWatching(inst)) << "the watcher no longer hears its spool folder";
#ifndef _WIN32
    EXPECT_EQ(fs::status(spool).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    if (c.oldFolderKept) {
      const size_t before = SettledStartCount(inst);
      WriteFile(spool.string() + ".old/job.ps", "x");
      SleepMs(static_cast<int>(Timing().nothing.count()));
      EXPECT_EQ(StartCount(inst), before) << "the folder moved away is still watched";
    }
    EXPECT_TRUE(watcher.Running());
    EXPECT_TRUE(Boxes(inst).empty());
    WriteFile(inst.res() / "stop.txt", "");
    EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
  }
}

// A level that this user may not write, as the system's spool levels are: read-only, and for root
// (whom no mode bit stops) immutable. Undone at the end, or the level could not be removed.
class UnwritableLevel {
 public:
  explicit UnwritableLevel(const fs::path& level) : path_(LinuxPath(level)) {
    made_ = RunLinuxTool({"chmod", "0555", path_}).has_value();
    if (made_ && RunLinuxTool({"id", "-u"}).value_or("") == "0\n") {
      immutable_ = RunLinuxTool({"chattr", "+i", path_}).has_value();
      made_ = immutable_;
    }
  }
  ~UnwritableLevel() { Undo(); }
  bool Made() const { return made_; }
  void Undo() {
    if (immutable_) RunLinuxTool({"chattr", "-i", path_});
    immutable_ = false;
    RunLinuxTool({"chmod", "0755", path_});
  }

 private:
  std::string path_;
  bool made_ = false;
  bool immutable_ = false;
};

// Where the printing component makes the user's folder on the first job, the watcher that started
// before it waits (no message), then watches the folder and starts a converter for that job.
TEST(WatcherSpoolFolderAwaited, FirstJobInAFolderMadeLaterStartsAConverter) {
  Installation inst;
  UseRecorder(inst);
  const fs::path spool = Folder(inst.spoolDir());
  fs::create_directories(spool.parent_path());
  UnwritableLevel level(spool.parent_path());
  if (!level.Made()) GTEST_SKIP() << "the level above the spool folder cannot be made read-only";

  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilAwaitingFolder(watcher, inst));
  EXPECT_TRUE(watcher.Running());
  EXPECT_TRUE(Boxes(inst).empty()) << Boxes(inst).front().text;
  EXPECT_FALSE(fs::exists(spool));

  // The printing component, with the system's rights: the folder, then the job in it.
  level.Undo();
  MakePrivateFolder(spool);
  WriteFile(spool / "0123456789abcdeErster.ps", "%!PS\nshowpage\n");
  EXPECT_TRUE(WaitForStarts(inst, 1)) << "no converter for the first job";
  EXPECT_TRUE(WaitUntilWatching(inst));
  EXPECT_TRUE(Boxes(inst).empty());
  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
}

// Before the package or installer has made the spool levels, the watcher makes none of them: it
// waits without a message. Once the setup has made them, it makes its own folder and watches it.
TEST(WatcherSpoolFolderAwaited, LevelsMadeLaterAreAwaitedNotMade) {
  Installation inst("install", SpoolLevels::Missing);
  UseRecorder(inst);
  const fs::path nsLevel = Folder(inst.spoolDir()).parent_path();

  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilAwaitingFolder(watcher, inst));
  EXPECT_TRUE(watcher.Running());
  EXPECT_TRUE(Boxes(inst).empty()) << Boxes(inst).front().text;
  EXPECT_FALSE(fs::exists(nsLevel));

  inst.MakeSpoolLevels();
  EXPECT_TRUE(WaitUntilWatching(inst)) << "the folder was not made once the levels were there";
  EXPECT_TRUE(Boxes(inst).empty());
  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
}

}  // namespace
}  // namespace tarvelo::test
