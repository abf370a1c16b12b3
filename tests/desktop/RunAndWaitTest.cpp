/*
 * Runs real child programs through RunAndWait and checks the result, the elapsed time and the
 * events handled during the wait. The fixture calls UseApplication before each test, since the
 * tests count timer ticks or ask the application to terminate. Timing checks take a steady clock
 * reading before the call and compare the milliseconds after it. The argument test instead has the
 * child write what it received to a file, which is then read back and compared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "core/Text.h"
#include "desktop/RunAndWait.h"

namespace tarvelo::test {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Only text closed by a newline counts as a line: "a\nb\n" gives "a" and "b", while "a\nb" gives
// just "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    lines.push_back(text.substr(pos, nl - pos));
  }
  return lines;
}

class RunAndWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { UseApplication(); }
};

TEST_F(RunAndWaitTest, MissingProgramFailsAtOnceWithoutHandlingEvents) {
  TempDir dir;
  TickCounter counter(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a tick is now due

  auto start = Clock::now();
  int32_t result =
      RunAndWait({{dir.dir() + u"missing" TARVELO_EXE_SUFFIX, true, u""}}, SW_HIDE_MODE);

  EXPECT_EQ(result, -1);
  EXPECT_LT(MsSince(start), 50.0) << "no 50 ms pause may happen";
  EXPECT_EQ(counter.Ticks(), 0);
}

TEST_F(RunAndWaitTest, ReturnsTheChildsExitCode) {
  // 255 must come back as 255 and not as -1, the result expected for a program that cannot be
  // started.
  for (int code : {0, 1, 255}) {
    EXPECT_EQ(RunAndWait(ChildCommand({u"--exit", IntToStr(code)}), SW_HIDE_MODE), code);
  }
}

TEST_F(RunAndWaitTest, HandlesPendingEventsBetweenPollsEvery50Ms) {
  TickCounter counter(10);
  // The stop question is asked once per look, after the events: it counts the looks themselves,
  // however long a loaded machine makes the pauses.
  int looks = 0;
  TRunOptions options;
  // The comma operator counts the look and then yields false, so the question never stops the
  // child.
  options.stopRequested = [&looks] { return ++looks, false; };
  auto start = Clock::now();
  int32_t result = RunAndWait(ChildCommand({u"--sleep-ms", u"1000"}), SW_HIDE_MODE, options);
  double elapsed = MsSince(start);

  EXPECT_EQ(result, 0);
  ASSERT_GE(elapsed, 1000.0);
  // A pause of 50 ms between looks, and before each look the handling of the one due tick. More
  // looks would mean no pause, fewer ticks no event handling between looks.
  const double polls = elapsed / 50.0;
  EXPECT_LE(looks, polls + 2) << "elapsed " << elapsed << " ms";
  EXPECT_GE(counter.Ticks(), looks - 1) << looks << " looks";
  EXPECT_LE(counter.Ticks(), polls + 2) << "elapsed " << elapsed << " ms";
}

TEST_F(RunAndWaitTest, QuitRequestDuringTheWaitDoesNotEndIt) {
  TickCounter counter(100);
  counter.Timer().OnTimer = [&counter](TObject*) {
    // Switched off first, so that the timer does not go on requesting termination during the rest
    // of the wait.
    counter.Timer().SetEnabled(false);
    Application().Terminate();
  };
  auto start = Clock::now();
  int32_t result = RunAndWait(ChildCommand({u"--sleep-ms", u"600", u"--exit", u"7"}), SW_HIDE_MODE);

  EXPECT_EQ(result, 7);
  EXPECT_GE(MsSince(start), 600.0);
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(RunAndWaitTest, EveryElementArrivesAsOneArgument) {
  TempDir dir;
  auto folder = dir.path() / ToPath(AwkwardName());
  std::filesystem::create_directory(folder);
  std::u16string record = ToU16(folder / u"args.txt");
  TCommandLine cmd = {
      {ChildProgram(), true, u""},
      {u"--record", false, u""},
      {record, true, u""},
      {ToU16(folder / u"Brief an Jo.pdf"), true, u"-sOutputFile="},
      {u"a4", false, u"-sPAPERSIZE="},
      {u"-c", false, u""},
  };

  ASSERT_EQ(RunAndWait(cmd, SW_HIDE_MODE), 0);

  std::vector<std::string> expected;
  // Starts at 1 because element 0 is the program itself. Prefix and value must arrive joined, so
  // "-sPAPERSIZE=" and "a4" are expected as the single line "-sPAPERSIZE=a4".
  for (size_t i = 1; i < cmd.size(); ++i) expected.push_back(ToUtf8(cmd[i].Prefix + cmd[i].Value));
  EXPECT_EQ(Lines(ReadFile(ToPath(record))), expected);
}

}  // namespace
}  // namespace tarvelo::test
