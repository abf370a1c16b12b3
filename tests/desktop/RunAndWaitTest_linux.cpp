#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "core/Text.h"
#include "desktop/RunAndWait.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

TEST(RunAndWaitLinux, ChildKilledBySignalIsAFailure) {
  UseApplication();
  // The shell kills itself, $$ being its own process id, so it leaves no exit code that could be
  // passed on.
  TCommandLine cmd = {
      {u"/bin/sh", false, u""}, {u"-c", false, u""}, {u"kill -KILL $$", false, u""}};
  EXPECT_NE(RunAndWait(cmd, SW_HIDE_MODE), 0);
}

// Ghostscript must not inherit the watcher's lock or watches, block our terminal, or start with
// signals that the caller happened to ignore or block; its reaper is there before it runs, so a
// converter killed at any moment leaves nothing running.
TEST(RunAndWaitLinux, ChildStartsWithNullStreamsOwnSessionAndDefaultSignals) {
  UseApplication();
  TempDir dir;
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // deliberately without O_CLOEXEC
  struct sigaction ignore {
  }, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &oldMask);

  auto report = dir.path() / "report.txt";
  int32_t result = RunAndWait(ChildCommand({u"--report", ToU16(report)}), SW_HIDE_MODE);

  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  close(leaked[0]);
  close(leaked[1]);

  ASSERT_EQ(result, 0);
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(report));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"fd 0 /dev/null", "fd 1 /dev/null", "fd 2 /dev/null",
                                             "reaper-in-place yes", "session-leader yes",
                                             "sigpipe-ignored no", "sigusr1-blocked no"}));
}

// A stop ends the child and what it started; what it started and left behind ends with it too;
// the environment it is given reaches it.
TEST(RunAndWaitLinux, StopAndEndTakeEverythingTheChildStarted) {
  UseApplication();
  TempDir dir;
  const auto pidOf = [&](const char* name) {
    const std::string text = ReadFile(dir.path() / name);
    return text.empty() ? 0 : std::stoi(text);
  };
  // Ended: no such process, or only its exit status is left for a parent to read.
  const auto gone = [](int pid) {
    if (pid <= 0) return false;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
  };
  const std::string d = dir.path().string();
  struct Case {
    const char* name;
    std::string script;
    bool stop;
  };
  const Case cases[] = {
      {"stopped while it runs",
       "echo \"$PROBE\" >" + d + "/probe; sleep 300 & echo $! >" + d + "/stopped.tmp && mv " + d +
           "/stopped.tmp " + d + "/stopped; wait",
       true},
      {"ended, a background child left", "sleep 300 & echo $! >" + d + "/left", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRunOptions options;
    options.environment = {{u"PROBE", u"mitgegeben"}};
    options.stopRequested = [&] { return fs::exists(dir.path() / "stopped"); };
    if (!c.stop) options.stopRequested = nullptr;
    TCommandLine cmd = {
        {u"/bin/sh", false, u""}, {u"-c", false, u""}, {FromUtf8(c.script), false, u""}};
    const int32_t result = RunAndWait(cmd, SW_HIDE_MODE, options);
    if (c.stop) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(ReadFile(dir.path() / "probe"), "mitgegeben\n");
      EXPECT_TRUE(PollUntil([&] { return gone(pidOf("stopped")); }, std::chrono::seconds(5)));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(PollUntil([&] { return gone(pidOf("left")); }, std::chrono::seconds(5)));
    }
  }
}

}  // namespace
}  // namespace tarvelo::test
