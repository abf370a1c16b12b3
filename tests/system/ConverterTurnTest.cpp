// The converters' locks of the user's own: the turn and its place in line, the slots, the panels'
// places. Another converter is stood in for by a lock of this process's own under the same name
// (two open locks of one name exclude each other, also within one process).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Text.h"
#include "system/ConverterTurn.h"
#include "system/UserLock.h"

namespace tarvelo {
namespace {

using namespace std::chrono_literals;

std::u16string FreshNamespace() {
  return u"turn-test-" + FromUtf8(std::to_string(std::random_device{}()));
}

struct Held {
  TUserLock lock;
  explicit Held(const std::u16string& name) { EXPECT_EQ(lock.TryTake(name), TLockTry::Taken); }
};

class Turn : public testing::Test {
 protected:
  void TearDown() override {
    ReleaseConverterTurn();
    ReleasePlaceInLine();
    ReleaseConversionSlot();
    ReleasePanelPlace();
  }
  const std::u16string ns = FreshNamespace();
};

TEST(UserLock, OneHolderAtATimeUntilReleased) {
  const std::u16string name = lockname::Turn(FreshNamespace());
  TUserLock first, second;
  EXPECT_EQ(first.TryTake(name), TLockTry::Taken);
  EXPECT_EQ(first.TryTake(name), TLockTry::Taken) << "held already";
  EXPECT_EQ(second.TryTake(name), TLockTry::Busy);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.TryTake(name), TLockTry::Taken);
  EXPECT_TRUE(second.Failure().empty());
}

TEST(UserLock, EveryKindOfLockHasANameOfItsOwn) {
  const std::u16string ns = u"ns";
  const std::set<std::u16string> names{lockname::Guard(ns),         lockname::Turn(ns),
                                       lockname::Line(ns, 0),       lockname::Slot(ns, 0),
                                       lockname::Slot(ns, 1),       lockname::PanelPlace(ns, 0),
                                       lockname::PanelPlace(ns, 1), lockname::Turn(u"ns2"),
                                       lockname::Line(ns, 1),       lockname::SlotGate(ns)};
  EXPECT_EQ(names.size(), 10u);
}

TEST_F(Turn, TakenWhereFreeAndOneWaitsInLineWhereHeld) {
  EXPECT_EQ(AwaitConverterTurn(ns, test::TempDir().dir(), 0), TTurnWait::Taken);
  EXPECT_EQ(TakeConverterTurn(ns), TLockTry::Taken) << "held already";
  ReleaseConverterTurn();

  test::TempDir signal;
  auto holder = std::make_unique<Held>(lockname::Turn(ns));
  EXPECT_FALSE(ConverterWaitsInLine(ns));
  // Given back while one waits in line: that one has it at once.
  std::thread passOn([&] {
    std::this_thread::sleep_for(150ms);
    TUserLock probe;  // as another converter would look
    EXPECT_EQ(probe.TryTake(lockname::Line(ns, 0)), TLockTry::Busy) << "someone waits in line";
    holder.reset();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AwaitConverterTurn(ns, signal.dir(), 5000), TTurnWait::Taken);
  passOn.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(ConverterWaitsInLine(ns)) << "the place in line is free again";
}

TEST_F(Turn, WithOneInLineAnotherEndsAtOnceAndOneInLineGivesUpInTime) {
  test::TempDir signal;
  Held holder(lockname::Turn(ns));
  {
    Held inLine(lockname::Line(ns, 0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AwaitConverterTurn(ns, signal.dir(), 5000), TTurnWait::NotTaken);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AwaitConverterTurn(ns, signal.dir(), 200), TTurnWait::NotTaken);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(ConverterWaitsInLine(ns)) << "given up, the place is free";
}

// Behind one in line: up a place once it is free, then the turn once the holder gives it back;
// and gone as soon as it is no longer needed.
TEST_F(Turn, BehindOthersItMovesUpWhileNeeded) {
  test::TempDir signal;
  auto holder = std::make_unique<Held>(lockname::Turn(ns));
  auto ahead = std::make_unique<Held>(lockname::Line(ns, 0));
  std::atomic<int> readied = 0;
  std::thread passOn([&] {
    std::this_thread::sleep_for(150ms);
    ahead.reset();  // the one ahead got its turn
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(readied.load(), 1) << "first in line now";
    holder.reset();
  });
  EXPECT_EQ(AwaitConverterTurn(
                ns, signal.dir(), 5000, [&] { ++readied; }, [](int ahead) { return ahead < 2; }),
            TTurnWait::Taken);
  passOn.join();

  ReleaseConverterTurn();
  Held again(lockname::Turn(ns));
  Held first(lockname::Line(ns, 0));
  std::atomic<bool> jobsLeft = true;
  std::thread jobsGone([&] {
    std::this_thread::sleep_for(100ms);
    jobsLeft = false;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AwaitConverterTurn(ns, signal.dir(), 5000, {}, [&](int) { return jobsLeft.load(); }),
            TTurnWait::NotTaken);
  jobsGone.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(Turn, ShutdownSignalEndsTheWaitInLine) {
  test::TempDir signal;
  Held holder(lockname::Turn(ns));
  std::thread signalling([&] {
    std::this_thread::sleep_for(100ms);
    std::filesystem::create_directory(signal.path() / "a folder");  // no file name: no signal
    std::this_thread::sleep_for(100ms);
    test::WriteFile(signal.path() / "stop", "");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AwaitConverterTurn(ns, signal.dir(), 5000), TTurnWait::Signalled);
  signalling.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "a folder is no signal";
  EXPECT_FALSE(ConverterWaitsInLine(ns));
}

TEST_F(Turn, SlotsAreBusyOnlyWhileAllAreHeld) {
  std::vector<std::unique_ptr<Held>> others;
  for (int i = 0; i < ConversionSlotCount(); ++i) {
    others.push_back(std::make_unique<Held>(lockname::Slot(ns, i)));
  }
  EXPECT_EQ(TakeConversionSlot(ns), TLockTry::Busy);
  // Of those waiting, one at a time looks often: the first until it has a slot.
  EXPECT_EQ(ConversionSlotPause(ns), 5);
  const auto gate = [&] { return TUserLock().TryTake(lockname::SlotGate(ns)); };
  EXPECT_EQ(gate(), TLockTry::Busy) << "another waits behind";
  others.back().reset();
  EXPECT_EQ(TakeConversionSlot(ns), TLockTry::Taken);
  EXPECT_EQ(gate(), TLockTry::Taken) << "the next is first now";
  ReleaseConversionSlot();
}

TEST_F(Turn, PanelsTakeTheLowestFreePlace) {
  auto zero = std::make_unique<Held>(lockname::PanelPlace(ns, 0));
  Held one(lockname::PanelPlace(ns, 1));
  EXPECT_EQ(TakePanelPlace(ns), 2);
  EXPECT_EQ(TakePanelPlace(ns), 2) << "held already";
  ReleasePanelPlace();
  zero.reset();
  EXPECT_EQ(TakePanelPlace(ns), 0) << "the first free place again";
}

}  // namespace
}  // namespace tarvelo
