#include <gtest/gtest.h>

#include <system_error>

#include <chrono>
#include <optional>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "core/Text.h"
#include "system/ChildProcess.h"

namespace tarvelo::test {
namespace {

// Polls until the child has ended; nothing after ten seconds.
std::optional<int32_t> AwaitEnd(TChildProcess& child) {
  std::optional<int32_t> code;
  PollUntil([&] { return (code = child.Poll()).has_value(); }, std::chrono::seconds(10));
  return code;
}

TEST(ChildProcessTest, EndedChildGivesItsExitCodeAtEveryPoll) {
  for (int exitCode : {0, 5}) {
    TChildProcess child;
    ASSERT_EQ(child.Start(ChildCommand({u"--exit", IntToStr(exitCode)}), SW_HIDE_MODE),
              std::error_code());
    EXPECT_EQ(AwaitEnd(child), exitCode);
    EXPECT_EQ(child.Poll(), exitCode);
    EXPECT_EQ(child.Poll(), exitCode);
  }
}

// An object that started nothing fails its polls and leaves the other children alone: the one
// started beside it still gives its own exit code after it ended.
TEST(ChildProcessTest, PollWithoutAChildFailsAndTakesNoOtherChildsEnd) {
  TChildProcess idle;
  EXPECT_EQ(idle.Poll(), kWaitFailed);

  TChildProcess other;
  ASSERT_EQ(other.Start(ChildCommand({u"--exit", u"3"}), SW_HIDE_MODE), std::error_code());
  std::optional<int32_t> code;
  PollUntil(
      [&] {
        EXPECT_EQ(idle.Poll(), kWaitFailed);
        return (code = other.Poll()).has_value();
      },
      std::chrono::seconds(10));
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace tarvelo::test
