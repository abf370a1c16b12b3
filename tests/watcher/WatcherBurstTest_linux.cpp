#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "WatcherHarness.h"

// How close-writes turn into converter starts. Wine loses changes made between a signal and the
// re-arm, so the merging is only shown here.

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// The pid of the process running program (the watcher is started through the test support, which
// does not hand out pids).
pid_t PidOf(const fs::path& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == program) {
      return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
  }
  return -1;
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

class WatcherBurst : public testing::Test {
 protected:
  void SetUp() override {
    UseRecorder(inst_);
    ASSERT_TRUE(StartWatcher(watcher_, inst_));
    auto count = WaitUntilWatching(watcher_, inst_);
    ASSERT_TRUE(count);
    before_ = *count;
  }

  Installation inst_;
  ChildProcess watcher_;
  size_t before_ = 0;
};

TEST_F(WatcherBurst, SeparateWritesStartOneConverterEach) {
  const int writes = 5;
  for (int i = 0; i < writes; ++i) {
    WriteSpoolFile(inst_, "job" + std::to_string(i) + ".ps");
    SleepMs(300);
  }
  EXPECT_EQ(SettledStartCount(inst_), before_ + writes);
}

// While the watcher cannot take events (here: stopped, as if its handler ran long), any number of
// writes merge into exactly one more start.
TEST_F(WatcherBurst, WritesWhileTheWatcherIsBusyStartExactlyOneMore) {
  const pid_t pid = PidOf(inst_.watcher());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  EXPECT_TRUE(PollUntil([&] { return ProcessState(pid) == 'T'; }, Timing().patience));
  for (int i = 0; i < 20; ++i) WriteSpoolFile(inst_, "job" + std::to_string(i) + ".ps");
  ASSERT_EQ(kill(pid, SIGCONT), 0);

  EXPECT_EQ(SettledStartCount(inst_), before_ + 1);
}

// A tight burst overlaps the handler's runs: the writes that arrive during a run merge, so there
// are far fewer starts than writes, but never none.
TEST_F(WatcherBurst, TightBurstStartsAtLeastOneButFewerThanWrites) {
  const size_t writes = 200;
  for (size_t i = 0; i < writes; ++i) WriteSpoolFile(inst_, "job" + std::to_string(i) + ".ps");
  const size_t started = SettledStartCount(inst_) - before_;
  EXPECT_GE(started, 1u);
  EXPECT_LT(started, writes);
}

}  // namespace
}  // namespace tarvelo::test
