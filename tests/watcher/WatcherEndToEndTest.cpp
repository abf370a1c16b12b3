#include <gtest/gtest.h>

#include "WatcherHarness.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// The real converter, started by the watcher, claims a job written into the spool folder.
TEST(WatcherEndToEnd, JobWrittenIntoTheSpoolFolderIsClaimedByAStartedConverter) {
  Installation inst;
  const fs::path realConverter = inst.dir() / "converter.keep";
  fs::copy_file(inst.converter(), realConverter);
  // The recorder shows when the watches are armed; then the real converter takes its place.
  UseRecorder(inst);
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(inst));
  ReplaceProgram(realConverter, inst.converter());

  const fs::path job = inst.spoolDir() / "0123456789abcdeBrief.ps";
  const fs::path claimed = inst.spoolDir() / "0123456789abcdeBrief.tmp";
  WriteFile(job,
            "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 720 moveto (Brief) show\n"
            "showpage\n");
  EXPECT_TRUE(PollUntil([&] { return !fs::exists(job) && fs::exists(claimed); }, Timing().patience))
      << "the job was not claimed";

  // The same signal ends the converter, should it still be running.
  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
}

}  // namespace
}  // namespace tarvelo::test
