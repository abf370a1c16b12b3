// The message-based timer.
#include <gtest/gtest.h>

#include <chrono>

#include "DesktopTestSupport.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Timer, StartsOffWithOneSecond) {
  test::UseApplication();
  TTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(20);
  // Room for seven intervals of 20 ms, so a timer that ran without being enabled would show.
  test::HandleMessagesFor(150);
  EXPECT_EQ(ticks, 0);
}

TEST(Timer, TicksOnlyWhileEnabled) {
  test::UseApplication();
  TTimer timer;
  int ticks = 0;
  TObject* sender = nullptr;
  timer.OnTimer = [&](TObject* s) {
    ++ticks;
    sender = s;
  };
  timer.SetInterval(20);
  timer.SetEnabled(true);
  // Waits for the third tick instead of a fixed time: nominally 60 ms, but a slow machine gets up
  // to 5 s.
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return ticks >= 3; }, 5000));
  EXPECT_EQ(sender, &timer);
  timer.SetEnabled(false);
  // Read only after switching off; the 200 ms that follow would hold ten more ticks.
  const int stoppedAt = ticks;
  test::HandleMessagesFor(200);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST(Timer, SwitchingOnStartsAFreshInterval) {
  test::UseApplication();
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(400);
  timer.SetEnabled(true);
  // Uses up 300 of the 400 ms. A timer that merely resumed would tick about 100 ms after the
  // restart, a fresh one after about 400 ms; the 300 ms limit below lies between the two and
  // leaves some tolerance.
  test::HandleMessagesFor(300);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  const auto restarted = Clock::now();
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return ticks > 0; }, 5000));
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(Clock::now() - restarted, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace tarvelo
