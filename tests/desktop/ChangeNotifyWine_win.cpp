// The directory watch under Wine. Wine signals at every write and loses a change made between a
// signal and the re-arm, so "a burst during the handler gives exactly one more event" cannot be
// shown here (see ChangeNotifyTest_linux.cpp); these tests check what Wine can show.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "DesktopTestSupport.h"
#include "TestSupport.h"
#include "core/Errors.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/ChangeNotify.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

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

// The worker hands its event over synchronously; stopping the watch meanwhile must neither hang
// (the worker waits for the main thread, which waits for the worker) nor deliver the event.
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

}  // namespace
}  // namespace tarvelo
