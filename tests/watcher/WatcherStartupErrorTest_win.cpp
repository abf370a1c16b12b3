#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WatcherHarness.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// A watcher whose message waits for an answer (here the broken installation's: a file in place of
// a spool level) still ends on the shutdown signal, as an installer that replaces its files
// needs. Windows only: its box stands alone, without a shown window of the watcher's, and goes
// with the program; the Qt box keeps its own loop.
TEST(WatcherShutdownWin, EndsWhileItsMessageWaitsForAnAnswer) {
  Installation inst("install", SpoolLevels::Missing);
  const fs::path level = inst.spoolDir().parent_path().parent_path();  // <common>/tarvelo/<ns>
  std::error_code ec;
  fs::remove_all(level, ec);
  fs::create_directories(level.parent_path());
  WriteFile(level, "not a folder");
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitForBox(inst, 1, Timing().patience)) << "no message shown";
  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0) << "still waiting for the message's answer";
  fs::remove(level, ec);
}

}  // namespace
}  // namespace tarvelo::test
