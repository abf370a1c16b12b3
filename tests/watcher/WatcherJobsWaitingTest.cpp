#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "WatcherHarness.h"

// Jobs that the spool events alone would leave waiting for a later print: a burst whose events
// merge, jobs printed while no watcher ran, a job closed while the watcher starts. The real
// converter runs behind the recorder, so every converter start is counted. Claims are read from
// the spool folder (.ps gone, .tmp there), not from converters ending: a converter that claimed a
// job stays while its conversion runs, and each test ends the converters it caused.

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

size_t CountFiles(const Installation& inst, const std::string& extension) {
  std::error_code ec;
  return static_cast<size_t>(std::count_if(
      fs::directory_iterator(inst.spoolDir(), ec), fs::directory_iterator(),
      [&](const fs::directory_entry& e) { return e.path().extension() == extension; }));
}

class JobsWaiting : public testing::Test {
 protected:
  void SetUp() override { UseRecorderBeforeTheRealConverter(inst_); }
  void TearDown() override { EndConverters(inst_); }

  // The spool folder as the watcher makes it, for jobs that are there before it runs.
  void MakeSpoolFolder() {
    fs::create_directories(inst_.spoolDir());
    fs::permissions(inst_.spoolDir(), fs::perms::owner_all);
  }

  // Waits until claimed jobs are claimed and none waits; says how far it got otherwise.
  testing::AssertionResult AllClaimed(size_t claimed, std::chrono::milliseconds timeout) {
    if (PollUntil(
            [&] { return CountFiles(inst_, ".ps") == 0 && CountFiles(inst_, ".tmp") == claimed; },
            timeout)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << CountFiles(inst_, ".ps") << " jobs still wait, " << CountFiles(inst_, ".tmp")
           << " of " << claimed << " claimed";
  }

  Installation inst_;
  ChildProcess watcher_;
};

// Each job closes once (Linux: one event each, and those closed while the watcher starts a
// converter merge into one). On Wine a job gives several events and changes made while the watcher
// starts a converter are lost, so the watcher alone may start more or fewer converters there; the
// claims must be complete all the same.
TEST_F(JobsWaiting, BurstOfFiftyIsAllClaimedWithAtMostTwoConvertersPerJob) {
  ASSERT_TRUE(StartWatcher(watcher_, inst_));
  auto before = WaitUntilWatching(inst_);
  ASSERT_TRUE(before);

  const size_t jobs = 50;
  for (size_t i = 0; i < jobs; ++i) WriteSpoolFile(inst_, "job" + std::to_string(i) + ".ps");

  EXPECT_TRUE(AllClaimed(jobs, 4 * Timing().patience));
  const size_t started = SettledStartCount(inst_) - *before;
  EXPECT_LE(started, 2 * jobs);
  EXPECT_TRUE(watcher_.Running());
  EXPECT_TRUE(Boxes(inst_).empty());
}

TEST_F(JobsWaiting, JobsWaitingWhenTheWatcherStartsAreAllClaimedWithoutAnotherPrint) {
  MakeSpoolFolder();
  for (const char* name : {"0123456789abcdeAlt.ps", "0123456789abcdeBrief.PS", "Rechnung.ps"}) {
    WriteSpoolFile(inst_, name);
  }
  WriteSpoolFile(inst_, "notes.txt");

  ASSERT_TRUE(StartWatcher(watcher_, inst_));
  EXPECT_TRUE(AllClaimed(3, Timing().patience));
  EXPECT_LE(SettledStartCount(inst_), 2u * 3u);
  EXPECT_TRUE(fs::exists(inst_.spoolDir() / "notes.txt"));
}

// The watcher arms its spool watch, then looks: a job closed before the look is found by it, one
// closed after gives an event. Whichever side of that moment a job falls on, it is claimed.
TEST_F(JobsWaiting, JobWrittenWhileTheWatcherStartsIsClaimed) {
  MakeSpoolFolder();
  for (int delayMs : {0, 50, 150, 400, 1000}) {
    SCOPED_TRACE("written " + std::to_string(delayMs) + " ms after the start");
    ChildProcess watcher;
    ASSERT_TRUE(StartWatcher(watcher, inst_));
    SleepMs(delayMs);
    WriteSpoolFile(inst_, "job" + std::to_string(delayMs) + ".ps");
    EXPECT_TRUE(PollUntil([&] { return CountFiles(inst_, ".ps") == 0; }, Timing().patience))
        << "the job still waits";
    EndConverters(inst_);
    EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
  }
}

// Looking for waiting jobs is no part of handling an event: a job still starts its converter as
// quickly as before (Linux: a few milliseconds; Wine takes longer to start a process).
TEST(OneJob, StartsItsConverterPromptly) {
  Installation inst;
  UseRecorder(inst);
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(inst));

  std::vector<std::chrono::milliseconds> delays;
  for (int i = 0; i < 5; ++i) {
    const size_t before = SettledStartCount(inst);
    WriteSpoolFile(inst, "job" + std::to_string(i) + ".ps");
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(PollUntil([&] { return StartCount(inst) > before; }, Timing().patience));
    delays.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - closed));
  }
  std::sort(delays.begin(), delays.end());
  EXPECT_LE(delays[delays.size() / 2], Timing().oneStart) << "median close-to-start delay";
}

}  // namespace
}  // namespace tarvelo::test
