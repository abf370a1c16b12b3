/*
 * Starts several real watcher processes and checks which of them stay alive. Each test puts the
 * recorder in place first, then starts the watchers and judges them by exit code, by whether they
 * still run and by the converter starts logged for each installation. Where two watchers share a
 * namespace and both should run, a second installation keeps their converter starts in separate
 * logs.
 */
#include <gtest/gtest.h>

#include "WatcherHarness.h"

// One watcher per namespace; an argument switches the guard off.

namespace tarvelo::test {
namespace {

TEST(WatcherGuard, SecondWatcherOfTheNamespaceEndsSilentlyAndTheFirstKeepsWatching) {
  Installation inst;
  UseRecorder(inst);
  ChildProcess first;
  ASSERT_TRUE(StartWatcher(first, inst));
  auto before = WaitUntilWatching(first, inst);
  ASSERT_TRUE(before);

  ChildProcess second;
  ASSERT_TRUE(StartWatcher(second, inst));
  EXPECT_EQ(second.WaitExit(Timing().patience), 0);
  EXPECT_TRUE(Boxes(inst).empty());

  ASSERT_TRUE(first.Running());
  WriteSpoolFile(inst, "job.ps");
  EXPECT_TRUE(WaitForStarts(inst, *before + 1));
}

TEST(WatcherGuard, WatcherWithAnArgumentRunsBesideTheGuardedOneAndBothStartConverters) {
  Installation inst, other;
  UseRecorder(inst);
  UseRecorder(other);
  ShareNamespace(other, inst);
  ChildProcess guarded, unguarded;
  ASSERT_TRUE(StartWatcher(guarded, inst));
  auto guardedBefore = WaitUntilWatching(guarded, inst);
  ASSERT_TRUE(guardedBefore);

  ASSERT_TRUE(StartWatcher(unguarded, other, {u"--any"}, inst.env()));
  // This watcher runs with inst's environment, so it hears inst's spool folder but starts other's
  // converter. The overload that takes a process would look for other's folder in other's watch
  // log, hence the probe writes here.
  auto unguardedBefore = WaitUntilWatching(other, inst.spoolDir());
  ASSERT_TRUE(unguardedBefore) << "the watcher with an argument was blocked";
  // The probe writes also reached the guarded watcher, so guardedBefore is out of date and a new
  // baseline is needed.
  size_t guardedNow = SettledStartCount(inst);

  WriteSpoolFile(inst, "job.ps");
  EXPECT_TRUE(WaitForStarts(inst, guardedNow + 1));
  EXPECT_TRUE(WaitForStarts(other, *unguardedBefore + 1));
  EXPECT_TRUE(guarded.Running());
  EXPECT_TRUE(unguarded.Running());
}

TEST(WatcherGuard, WatcherWithAnArgumentDoesNotBlockALaterOneWithout) {
  Installation inst, other;
  UseRecorder(inst);
  UseRecorder(other);
  ShareNamespace(other, inst);
  ChildProcess unguarded, guarded, third;
  ASSERT_TRUE(StartWatcher(unguarded, inst, {u"x"}));
  ASSERT_TRUE(WaitUntilWatching(unguarded, inst));

  ASSERT_TRUE(StartWatcher(guarded, other, {}, inst.env()));
  EXPECT_TRUE(WaitUntilWatching(other, inst.spoolDir())) << "the later watcher was blocked";
  EXPECT_TRUE(unguarded.Running());

  // The later watcher holds the guard now.
  ASSERT_TRUE(StartWatcher(third, inst));
  EXPECT_EQ(third.WaitExit(Timing().patience), 0);
  EXPECT_TRUE(guarded.Running());
}

TEST(WatcherGuard, WatchersOfDifferentNamespacesRunSideBySide) {
  Installation a, b;
  UseRecorder(a);
  UseRecorder(b);
  ChildProcess wa, wb;
  ASSERT_TRUE(StartWatcher(wa, a));
  ASSERT_TRUE(StartWatcher(wb, b));
  // Waiting begins only after both have been started, so their start-ups can overlap.
  EXPECT_TRUE(WaitUntilWatching(wa, a));
  EXPECT_TRUE(WaitUntilWatching(wb, b));
  EXPECT_TRUE(wa.Running());
  EXPECT_TRUE(wb.Running());
}

TEST(WatcherGuard, NewWatcherStartsNormallyAfterTheFirstHasEnded) {
  Installation inst;
  UseRecorder(inst);
  {
    ChildProcess first;
    ASSERT_TRUE(StartWatcher(first, inst));
    ASSERT_TRUE(WaitUntilWatching(first, inst));
    WriteFile(inst.res() / "stop.txt", "");
    ASSERT_EQ(first.WaitExit(Timing().patience), 0);
  }
  // This must happen before the next start: deleting a file in res is itself a shutdown signal and
  // would end a watcher that already watches.
  std::filesystem::remove(inst.res() / "stop.txt");

  ChildProcess next;
  ASSERT_TRUE(StartWatcher(next, inst));
  EXPECT_TRUE(WaitUntilWatching(next, inst));
  EXPECT_TRUE(next.Running());
}

}  // namespace
}  // namespace tarvelo::test
