// The watcher on a real desktop: it keeps no window-system connection, so nothing the desktop
// does wakes it, and it runs on where the session has no display at all; a converter that cannot
// run there is noted in the user's log, and its job stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Ghostscript.h"
#include "TestSupport.h"
#include "WatcherHarness.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// How often the process's threads have been woken up so far.
long WakeUps(long pid) {
  long total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// A window manager changes root-window properties at every focus change (_NET_ACTIVE_WINDOW).
TEST(WatcherDesktopLinux, IdleWatcherSleepsThroughRootWindowChanges) {
  Installation inst;
  UseRecorder(inst);
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));
  SleepMs(300);  // whatever start-up left to do
  const long before = WakeUps(watcher.Pid());
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(RunLinuxTool({"xprop", "-root", "-f", "_TARVELO_PROBE", "32c", "-set",
                              "_TARVELO_PROBE", std::to_string(i)}));
  }
  SleepMs(300);
  EXPECT_EQ(WakeUps(watcher.Pid()) - before, 0);
  EXPECT_EQ(StartCount(inst), 0u);
  EXPECT_TRUE(watcher.Running());
}

TEST(WatcherDesktopLinux, RunsWithoutADisplayAndNotesAConverterThatCannotShowItsDialog) {
  Installation inst;
  Env env;
  for (auto& [key, value] : inst.env()) {
    if (key != "QT_QPA_PLATFORM") env.emplace_back(key, value);
  }
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.emplace_back(variable, "");
  }
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst, {}, env));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));
  const std::string job = "000000000000001Bericht.ps";
  WriteSpoolFile(inst, job, "%!PS\nshowpage\n");

  fs::path home;
  for (const auto& [key, value] : env) {
    if (key == "HOME") home = value;
  }
  const fs::path log = home / ".local/state/tarvelo/converter.log";
  auto noted = [&] { return ReadFile(log).find("ended with exit code") != std::string::npos; };
  EXPECT_TRUE(PollUntil(noted, Timing().patience)) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("no display"), std::string::npos) << ReadFile(log);
  EXPECT_TRUE(fs::exists(inst.spoolDir() / job))
      << "the job must wait for a converter that can run";
  EXPECT_TRUE(watcher.Running());
}

}  // namespace
}  // namespace tarvelo::test
