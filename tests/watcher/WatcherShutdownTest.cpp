#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "WatcherHarness.h"

// The shutdown signal: a file created, deleted or renamed directly in res.

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

struct ResChange {
  const char* name;
  std::function<void(const fs::path& res)> apply;
};
// GoogleTest finds this by argument lookup and shows the name instead of the raw bytes of the
// struct.
void PrintTo(const ResChange& change, std::ostream* os) {
  *os << change.name;
}

class WatcherShutdown : public testing::TestWithParam<ResChange> {};

TEST_P(WatcherShutdown, EndsTheWatcherWithZero) {
  Installation inst;
  UseRecorder(inst);
  // Made before the start because creating it later would already be a signal; the delete and
  // rename cases need it to exist.
  WriteFile(inst.res() / "old.txt", "");
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));

  GetParam().apply(inst.res());
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
  EXPECT_TRUE(Boxes(inst).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Res, WatcherShutdown,
    testing::Values(
        ResChange{"FileCreated", [](const fs::path& res) { WriteFile(res / "new.txt", ""); }},
        ResChange{"FileDeleted", [](const fs::path& res) { fs::remove(res / "old.txt"); }},
        ResChange{"FileRenamed",
                  [](const fs::path& res) { fs::rename(res / "old.txt", res / "new.txt"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatcherNoShutdown, ContentChangeAndSubfolderChangesInResLeaveItRunning) {
  Installation inst;
  UseRecorder(inst);
  fs::create_directory(inst.res() / "sub");
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));

  const fs::path ini = inst.res() / "global.ini";
  WriteFile(ini, ReadFile(ini));  // saved in place
  WriteFile(inst.res() / "sub" / "inner.txt", "");
  // Unlike a new file, a new folder directly in res must not count as the signal.
  fs::create_directory(inst.res() / "folder");
  SleepMs(static_cast<int>(Timing().nothing.count()));
  EXPECT_TRUE(watcher.Running());

  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0) << "the shutdown watch stopped working";
}

// A watcher whose message waits for an answer (here the broken installation's: a file in place of
// a spool level) still ends on the shutdown signal, as an installer that replaces its files
// needs: its box stands alone, without a shown window of the watcher's, and goes with it.
TEST(WatcherShutdownWhileABoxWaits, EndsAndTakesTheBoxAlong) {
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
