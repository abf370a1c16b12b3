/*
 * Checks that a program started by StartProgram does not remain as a child of this process, dead
 * or alive.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "system/ChildProcess.h"

namespace tarvelo::test {
namespace {

TEST(StartProgramLinux, LeavesNoZombieBehind) {
  TempDir dir;
  StartProgram(ChildProgram(), dir.dir());
  // WNOWAIT only looks: this test must not reap the child itself.
  bool childrenGone = false;
  for (int i = 0; i < 200 && !childrenGone; ++i) {
    siginfo_t info{};
    // A running or unreaped child makes waitid return 0; ECHILD comes only when no child is left,
    // so other children of the test would also keep this false.
    childrenGone = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    if (!childrenGone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(childrenGone);
  // Without this, a program that never started would pass too.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "started.txt"));
}

}  // namespace
}  // namespace tarvelo::test
