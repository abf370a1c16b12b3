/*
 * Checks the parts of RunAndWait that depend on Linux processes: how a child's death by a signal
 * is reported, and what a child takes over from its parent. For the latter the test first gives
 * its own process an inheritable pipe, an ignored SIGPIPE and a blocked SIGUSR1, then lets the
 * child report its state to a file.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "desktop/RunAndWait.h"

namespace tarvelo::test {
namespace {

TEST(RunAndWaitLinux, ChildKilledBySignalIsAFailure) {
  UseApplication();
  // The shell kills itself, $$ being its own process id, so it leaves no exit code that could be
  // passed on.
  TCommandLine cmd = {
      {u"/bin/sh", false, u""}, {u"-c", false, u""}, {u"kill -KILL $$", false, u""}};
  EXPECT_NE(RunAndWait(cmd, SW_HIDE_MODE), 0);
}

// Ghostscript must not inherit the watcher's lock or watches, block our terminal, or start with
// signals that the caller happened to ignore or block.
TEST(RunAndWaitLinux, ChildStartsWithNullStreamsOwnSessionAndDefaultSignals) {
  UseApplication();
  TempDir dir;
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // deliberately without O_CLOEXEC
  struct sigaction ignore {
  }, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  // Ignored signals and the signal mask survive exec, so the child has both unless they are reset
  // when it is started.
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &oldMask);

  auto report = dir.path() / "report.txt";
  int32_t result = RunAndWait(ChildCommand({u"--report", ToU16(report)}), SW_HIDE_MODE);

  // Undone before the first check on the result, as a failing ASSERT returns at once and would
  // leave later tests with the changed signals.
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  close(leaked[0]);
  close(leaked[1]);

  ASSERT_EQ(result, 0);
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(report));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  // The whole list is compared, so one additional line for a leaked pipe end fails the test too.
  // The expected lines stand in sorted order.
  EXPECT_EQ(lines, (std::vector<std::string>{"fd 0 /dev/null", "fd 1 /dev/null", "fd 2 /dev/null",
                                             "session-leader yes", "sigpipe-ignored no",
                                             "sigusr1-blocked no"}));
}

}  // namespace
}  // namespace tarvelo::test
