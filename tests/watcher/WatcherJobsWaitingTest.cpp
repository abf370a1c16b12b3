#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScreenUser.h"
#include "WatcherHarness.h"

// Jobs that the spool events alone would leave waiting for a later print: jobs printed while no
// watcher ran, a job closed while the watcher starts (a burst whose events merge: WatcherTurnTest).
// The real converter runs behind the recorder, so every converter start is counted. Claims are read
// from the spool folder (.ps gone, .tmp there), not from converters ending: a converter that
// claimed a job stays while its conversion runs, and each test ends the converters it caused.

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

// One converter at a time holds a job: each dialog is cancelled here, which ends that job, and the
// next job's converter follows without another print.
TEST_F(JobsWaiting, JobsWaitingWhenTheWatcherStartsComeOneAfterTheOtherWithoutAnotherPrint) {
  MakeSpoolFolder();
  for (const char* name : {"0123456789abcdeAlt.ps", "0123456789abcdeBrief.PS", "Rechnung.ps"}) {
    WriteSpoolFile(inst_, name);
  }
  WriteSpoolFile(inst_, "notes.txt");

  ASSERT_TRUE(StartWatcher(watcher_, inst_));
  const WindowOwner converters{0, RecordedConverter(inst_)};
  for (int job = 0; job < 3; ++job) {
    EXPECT_TRUE(PollUntil([&] { return CountFiles(inst_, ".tmp") == 1; }, Timing().patience))
        << "job " << job;
    auto dialog = WaitForShownWindow(converters, kSaveDialogCaption, Timing().patience);
    ASSERT_TRUE(dialog) << "job " << job;
    ASSERT_TRUE(PressEscape(*dialog));
  }
  EXPECT_TRUE(AllClaimed(0, Timing().patience));
  EXPECT_LE(SettledStartCount(inst_), 2u * 3u);
  EXPECT_TRUE(fs::exists(inst_.spoolDir() / "notes.txt"));
}

// The watcher arms its spool watch, then looks: a job closed before the look is found by it, one
// closed after gives an event. Whichever side of that moment a job falls on, it is claimed. (The
// shutdown signal that ends each round leaves the job claimed; it is cleared for the next round.)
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
    fs::remove(inst_.spoolDir() / ("job" + std::to_string(delayMs) + ".tmp"));
  }
}

// Looking for waiting jobs is no part of handling an event: a job still starts its converter as
// quickly as before (Linux: a few milliseconds; Wine takes longer to start a process).
TEST(OneJob, StartsItsConverterPromptly) {
  Installation inst;
  UseRecorder(inst);
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));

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
