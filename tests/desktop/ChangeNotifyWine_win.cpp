// The directory watch under Wine. Wine signals at every write and loses a change made between a
// signal and the re-arm, so "a burst during the handler gives exactly one more event" cannot be
// shown here (see ChangeNotifyTest_linux.cpp); these tests check what Wine can show.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "DesktopTestSupport.h"
#include "TestSupport.h"
#include "core/Errors.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/ChangeNotify.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace {

struct Recorder {
  TChangeNotify watch;
  int count = 0;
  DWORD thread = 0;

  Recorder(const std::u16string& folder, TChangeAction kind) {
    watch.SetDirectory(folder);
    watch.SetAction(kind);
    watch.OnChangeNotify = [this](TObject*, const std::u16string&, TChangeAction) {
      ++count;
      thread = GetCurrentThreadId();
    };
    watch.SetActive(true);
  }
};

TEST(ChangeNotifyWine, WriteSignalsOnTheMainThreadThenAnIdleFolderStaysQuiet) {
  test::UseApplication();
  test::TempDir dir;
  Recorder r(dir.dir(), TChangeAction::ChangeLastWrite);
  test::WriteFile(dir.path() / "job.ps", "%!PS\n");
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return r.count >= 1; }, 5000));
  EXPECT_EQ(r.thread, GetCurrentThreadId());

  test::HandleMessagesFor(300);
  const int settled = r.count;
  test::HandleMessagesFor(700);
  EXPECT_EQ(r.count, settled);
}

TEST(ChangeNotifyWine, ArmingErrorNamesTheFolder) {
  test::UseApplication();
  test::TempDir dir;
  TChangeNotify watch;
  watch.SetDirectory(dir.dir() + u"fehlt");
  try {
    watch.SetActive(true);
    ADD_FAILURE() << "armed a watch on a missing folder";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(dir.dir() + u"fehlt"), std::u16string::npos);
  }
}

// An event handed over but not yet handled when the watch stops is dropped, and stopping returns
// at once although the worker is waiting for that event's handler.
TEST(ChangeNotifyWine, StoppingWithAnEventInFlightDropsItAndReturns) {
  test::UseApplication();
  test::TempDir dir;
  auto r = std::make_unique<Recorder>(dir.dir(), TChangeAction::ChangeLastWrite);
  test::WriteFile(dir.path() / "job.ps", "x");
  Sleep(500);  // no messages handled: the worker is now blocked handing over its event
  auto start = std::chrono::steady_clock::now();
  r->watch.SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  test::HandleMessagesFor(200);
  EXPECT_EQ(r->count, 0);

  // The same through destruction, with the handler still attached.
  r->watch.SetActive(true);
  test::WriteFile(dir.path() / "job2.ps", "x");
  Sleep(500);
  start = std::chrono::steady_clock::now();
  r.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  test::HandleMessagesFor(200);
}

// The worker waits without a time-out; stopping or destroying an idle watch must still return at
// once (the stop event wakes it).
TEST(ChangeNotifyWine, StoppingOrDestroyingAnIdleWatchReturnsPromptly) {
  test::UseApplication();
  test::TempDir dir;
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "stop");
    auto r = std::make_unique<Recorder>(dir.dir(), TChangeAction::ChangeFileName);
    test::HandleMessagesFor(300);
    const auto start = std::chrono::steady_clock::now();
    if (destroy) {
      r.reset();
    } else {
      r->watch.SetActive(false);
      EXPECT_FALSE(r->watch.Active());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

// The process's open handles, counted one by one: Wine's GetProcessHandleCount always says 0.
int HandleCount() {
  int count = 0;
  DWORD flags = 0;
  for (uintptr_t h = 4; h < 0x2000; h += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++count;
  return count;
}

// Each step of arming that the system may refuse: arming raises, the watch stays off, every
// handle made before the failing step is closed again, and a later arming works.
class ArmingFault : public testing::TestWithParam<win::TWatchArmFault> {};

TEST_P(ArmingFault, RaisesLeaksNoHandleAndLeavesTheWatchArmable) {
  test::UseApplication();
  test::TempDir dir;
  TChangeNotify watch;
  int events = 0;
  watch.SetDirectory(dir.dir());
  watch.SetAction(TChangeAction::ChangeFileName);
  watch.OnChangeNotify = [&](TObject*, const std::u16string&, TChangeAction) { ++events; };
  auto armAndWatchOneChange = [&](const char* file) {
    const int before = events;
    watch.SetActive(true);
    test::WriteFile(dir.path() / file, "x");
    EXPECT_TRUE(test::HandleMessagesUntil([&] { return events > before; }, 5000));
    watch.SetActive(false);
  };
  auto failToArm = [&] {
    win::FailNextWatchArming(GetParam());
    try {
      watch.SetActive(true);
      ADD_FAILURE() << "arming succeeded";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(dir.dir()), std::u16string::npos);
    }
    EXPECT_FALSE(watch.Active());
  };

  // Wine opens a few handles of its own for good on the first watch and the first error text;
  // the count starts after them.
  failToArm();
  armAndWatchOneChange("warm.ps");
  const int handles = HandleCount();
  failToArm();
  EXPECT_EQ(HandleCount(), handles);
  armAndWatchOneChange("job.ps");
  EXPECT_EQ(HandleCount(), handles);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ArmingFault,
    testing::Values(win::TWatchArmFault::StopEvent, win::TWatchArmFault::HandledEvent,
                    win::TWatchArmFault::Thread),
    [](const testing::TestParamInfo<win::TWatchArmFault>& info) -> std::string {
      switch (info.param) {
        case win::TWatchArmFault::StopEvent:
          return "StopEvent";
        case win::TWatchArmFault::HandledEvent:
          return "HandledEvent";
        case win::TWatchArmFault::Thread:
          return "Thread";
        default:
          return "None";
      }
    });

}  // namespace
}  // namespace tarvelo
