#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WatcherHarness.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

class WatcherSpool : public testing::Test {
 protected:
  void SetUp() override {
    UseRecorder(inst_);
    ASSERT_TRUE(StartWatcher(watcher_, inst_));
    auto count = WaitUntilWatching(watcher_, inst_);
    ASSERT_TRUE(count) << "the watcher never started a converter";
    before_ = *count;
  }

  // After a fixed wait: no converter started since before_, and the watch still works.
  void ExpectNothingStartedButStillWatching() {
    SleepMs(static_cast<int>(Timing().nothing.count()));
    EXPECT_EQ(StartCount(inst_), before_);
    WriteSpoolFile(inst_, "control.txt");
    EXPECT_TRUE(WaitForStarts(inst_, before_ + 1)) << "the watch stopped working";
  }

  Installation inst_;
  ChildProcess watcher_;
  size_t before_ = 0;
};

TEST_F(WatcherSpool, EveryFileWrittenStartsOneConverterInTheInstallationFolder) {
  for (const char* name : {"0123456789abcdeBrief.ps", "notes.txt", "no-extension"}) {
    SCOPED_TRACE(name);
    WriteSpoolFile(inst_, name);
    ASSERT_TRUE(WaitForStarts(inst_, before_ + 1));
    EXPECT_EQ(SettledStartCount(inst_), before_ + 1);
    before_ = StartCount(inst_);
    EXPECT_TRUE(fs::equivalent(Starts(inst_).back().workDir, inst_.dir()))
        << Starts(inst_).back().workDir;
  }
  EXPECT_TRUE(Boxes(inst_).empty());
}

TEST_F(WatcherSpool, WriteInASubfolderAndRenameStartNothing) {
  fs::create_directory(inst_.spoolDir() / "sub");
  WriteSpoolFile(inst_, "job.ps");
  before_ = SettledStartCount(inst_);

  WriteFile(inst_.spoolDir() / "sub" / "job.ps", "x");
  fs::rename(inst_.spoolDir() / "job.ps", inst_.spoolDir() / "job.tmp");
  ExpectNothingStartedButStillWatching();
}

TEST_F(WatcherSpool, MissingConverterIsNotReportedAndIsStartedOnceItIsBack) {
  fs::remove(inst_.converter());
  WriteSpoolFile(inst_, "job.ps");
  SleepMs(static_cast<int>(Timing().nothing.count()));
  EXPECT_TRUE(watcher_.Running());
  EXPECT_TRUE(Boxes(inst_).empty());

  UseRecorder(inst_);
  WriteSpoolFile(inst_, "job.ps");
  EXPECT_TRUE(WaitForStarts(inst_, before_ + 1));
}

// Jobs that were printed while no watcher ran, or that a converter claimed and never finished,
// start one converter once the watcher watches (the converters then take them one after the
// other); other files there start nothing.
TEST(WatcherSpoolAtStart, JobsAlreadyThereStartOneConverterOtherFilesNone) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    size_t starts;
  };
  const Case cases[] = {
      {"no job", {"old.txt"}, 0},
      // Left by a converter that ended during its dialog.
      {"a claimed job", {"old.txt", "0123456789abcdeAlt.tmp"}, 1},
      {"three jobs", {"0123456789abcdeAlt.ps", "B.PS", "C.ps", "old.txt"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    UseRecorder(inst);
    fs::create_directories(inst.spoolDir());
    fs::permissions(inst.spoolDir(), fs::perms::owner_all);  // as the watcher makes it
    for (const auto& f : c.files) WriteSpoolFile(inst, f);

    ChildProcess watcher;
    ASSERT_TRUE(StartWatcher(watcher, inst));
    if (c.starts > 0) {
      EXPECT_TRUE(WaitForStarts(inst, c.starts));
    }
    SleepMs(static_cast<int>(Timing().nothing.count()));
    EXPECT_EQ(StartCount(inst), c.starts);
    if (c.starts > 0) {
      EXPECT_TRUE(fs::equivalent(Starts(inst).back().workDir, inst.dir()));
    }
    // Only now a write: the watcher runs and watches.
    EXPECT_TRUE(WaitUntilWatching(inst));
  }
}

}  // namespace
}  // namespace tarvelo::test
