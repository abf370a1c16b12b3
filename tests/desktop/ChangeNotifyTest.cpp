// The directory watch: which changes give an event, arming, tear-down, delivery in modal loops.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "CountingWatch.h"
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

namespace fs = std::filesystem;

using test::CountingWatch;
using test::kSettleMs;

// Runs a TChangeNotify against real changes in a fresh temporary folder. The usual path is to set
// folder and action, arm with SetActive(true), change something on disk and then handle messages,
// since the handler runs only while messages are handled. An expected event is waited for with
// HandleMessagesUntil, which returns as soon as the counter moves and gives up after 5 seconds. An
// event that must not come is checked by handling messages for the full kSettleMs and comparing
// the counter afterwards. Tables of cases cover the kinds of change, the ways the folder can go
// and what a handler may do to its own watch.
TEST(ChangeNotify, WritingAFileGivesAnEventNamingTheWatch) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeLastWrite);
  watch.notify.SetActive(true);
  EXPECT_TRUE(watch.notify.Active());
  test::WriteFile(dir.path() / "job.ps", "%!PS\n");
  // At least one event is asked for, not exactly one, because a single write may be signalled more
  // than once.
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return watch.events > 0; }, 5000));
  EXPECT_EQ(watch.sender, &watch.notify);
  EXPECT_EQ(watch.reportedDir, dir.dir());
  EXPECT_EQ(watch.reportedAction, TChangeAction::ChangeLastWrite);
}

// One row of the table below. before may be null when the folder can start empty; change must be
// set, as it is called without a check.
struct ChangeCase {
  const char* name;
  TChangeAction action;
  std::function<void(const fs::path&)> before;  // runs before the watch is armed
  std::function<void(const fs::path&)> change;
  bool expectEvent;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ChangeCase.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class WatchedChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(WatchedChange, GivesAnEventOnlyWhenItIsOfTheWatchedKind) {
  test::UseApplication();
  test::TempDir dir;
  const ChangeCase& c = GetParam();
  // Has to come before arming. In DeleteFile, for instance, creating a.ps under an armed watch
  // would itself give an event, and the test would pass even if the deletion gave none.
  if (c.before) c.before(dir.path());
  CountingWatch watch(dir, c.action);
  watch.notify.SetActive(true);
  c.change(dir.path());
  if (c.expectEvent) {
    EXPECT_TRUE(test::HandleMessagesUntil([&] { return watch.events > 0; }, 5000));
  } else {
    // Silence has no condition to wait for, so the whole settling time is spent in each of these
    // cases.
    test::HandleMessagesFor(kSettleMs);
    EXPECT_EQ(watch.events, 0);
  }
}

// Serves both as preparation and as the change itself: the DeleteFile row runs it before arming,
// the CreateFile row after.
void MakeFile(const fs::path& d) {
  test::WriteFile(d / "a.ps", "x");
}
void MakeSub(const fs::path& d) {
  fs::create_directory(d / "sub");
}
void MakeFileAndSub(const fs::path& d) {
  MakeFile(d);
  MakeSub(d);
}

constexpr auto kWrite = TChangeAction::ChangeLastWrite;
constexpr auto kName = TChangeAction::ChangeFileName;
constexpr auto kDir = TChangeAction::ChangeDirName;

// A row holds the name, watched action, preparation, change and whether an event is due. Only
// entries directly in the folder count, so a write to sub/b.ps stays silent. ContentChange
// rewrites an a.ps that already exists: no name changes, so a ChangeFileName watch says nothing.
// The names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchedChange,
    testing::Values(
        ChangeCase{"WriteInSubfolder", kWrite, MakeSub,
                   [](const fs::path& d) { test::WriteFile(d / "sub" / "b.ps", "x"); }, false},
        ChangeCase{"RenameForLastWrite", kWrite, MakeFile,
                   [](const fs::path& d) { fs::rename(d / "a.ps", d / "a.tmp"); }, false},
        ChangeCase{"DeleteForLastWrite", kWrite, MakeFile,
                   [](const fs::path& d) { fs::remove(d / "a.ps"); }, false},
        ChangeCase{"CreateFile", kName, nullptr, MakeFile, true},
        ChangeCase{"DeleteFile", kName, MakeFile, [](const fs::path& d) { fs::remove(d / "a.ps"); },
                   true},
        ChangeCase{"RenameFile", kName, MakeFile,
                   [](const fs::path& d) { fs::rename(d / "a.ps", d / "b.ps"); }, true},
        ChangeCase{"ContentChange", kName, MakeFile,
                   [](const fs::path& d) { test::WriteFile(d / "a.ps", "changed"); }, false},
        ChangeCase{"CreateFolder", kName, nullptr, MakeSub, false},
        ChangeCase{"RemoveFolder", kName, MakeSub, [](const fs::path& d) { fs::remove(d / "sub"); },
                   false},
        ChangeCase{"FileInSubfolder", kName, MakeFileAndSub,
                   [](const fs::path& d) { test::WriteFile(d / "sub" / "c.ps", "x"); }, false},
        ChangeCase{"CreateFolderForDirName", kDir, nullptr, MakeSub, true},
        ChangeCase{"RenameFolderForDirName", kDir, MakeSub,
                   [](const fs::path& d) { fs::rename(d / "sub", d / "other"); }, true},
        ChangeCase{"CreateFileForDirName", kDir, nullptr, MakeFile, false}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

struct FolderGoing {
  const char* name;
  std::function<void(const fs::path&)> go;
};
void PrintTo(const FolderGoing& c, std::ostream* os) {
  *os << c.name;
}
class WatchedFolderGone : public testing::TestWithParam<FolderGoing> {};

// The watched folder itself goes: the watch stops and says so once; armed again on a new folder of
// that name, it hears that one.
TEST_P(WatchedFolderGone, StopsTheWatchAndSaysSoOnce) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so on Windows nothing after it runs, though it still has to
  // compile.
  GTEST_SKIP() << "Wine keeps a watch whose folder went and signals nothing (the watcher also "
                  "watches the level above its spool folder for that)";
#endif
  test::UseApplication();
  test::TempDir dir;
  // A level below the temporary folder, so that it can be removed or renamed while its parent
  // stays and can take a new folder of the same name.
  const fs::path folder = dir.path() / "spool";
  fs::create_directory(folder);
  TChangeNotify notify;
  notify.SetDirectory(test::ToU16(folder));
  notify.SetAction(TChangeAction::ChangeLastWrite);
  int lost = 0, events = 0;
  notify.OnDirectoryLost = [&](TObject*) { ++lost; };
  notify.OnChangeNotify = [&](TObject*, const std::u16string&, TChangeAction) { ++events; };
  notify.SetActive(true);

  GetParam().go(folder);
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return lost > 0; }, 5000));
  // The wait above ends at the first call; going on for the settling time gives a repeated one the
  // chance to show up in lost.
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(lost, 1);
  // The test never calls SetActive(false) here, so the watch must have switched itself off.
  EXPECT_FALSE(notify.Active());

  fs::create_directory(folder);
  // Directory and action are not set again: the same object keeps them over the loss of its
  // folder.
  notify.SetActive(true);
  test::WriteFile(folder / "job.ps", "x");
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return events > 0; }, 5000));
}

// Moved renames spool to spool.old beside it. The folder then still exists with its contents, yet
// the watch must treat it as lost, because its path no longer leads there.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchedFolderGone,
    testing::Values(FolderGoing{"Removed", [](const fs::path& f) { fs::remove_all(f); }},
                    FolderGoing{"Moved",
                                [](const fs::path& f) { fs::rename(f, f.string() + ".old"); }}),
    [](const testing::TestParamInfo<FolderGoing>& info) { return info.param.name; });

TEST(ChangeNotify, ArmingRaisesForAMissingFolderOrAFile) {
  test::UseApplication();
  test::TempDir dir;
  test::WriteFile(dir.path() / "plain.txt", "x");
  // Two ways to fail: nothing at the path, and something there that is not a folder.
  for (const char* name : {"missing", "plain.txt"}) {
    SCOPED_TRACE(name);
    TChangeNotify notify;
    notify.SetDirectory(test::ToU16(dir.path() / name));
    EXPECT_THROW(notify.SetActive(true), Exception);
    EXPECT_FALSE(notify.Active());
  }
}

TEST(ChangeNotify, DestroyingAnArmedWatchWithAPendingChangeDeliversNothing) {
  test::UseApplication();
  test::TempDir dir;
  // Held by pointer so that it can be destroyed at a chosen moment, between the change and the
  // first handled message.
  auto watch = std::make_unique<CountingWatch>(dir, TChangeAction::ChangeLastWrite);
  int events = 0;
  // Counts into a local variable, because the watch's own counter is gone by the time it is
  // checked.
  watch->onEvent = [&] { ++events; };
  watch->notify.SetActive(true);
  // A twin that stays shows that the change was there to be handed over.
  CountingWatch kept(dir, TChangeAction::ChangeLastWrite);
  kept.notify.SetActive(true);
  test::WriteFile(dir.path() / "job.ps", "x");
  // The change is now waiting to be handed over; no message is handled before the watch goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Must stay ahead of any message handling; otherwise the event would be delivered before the
  // watch goes and the test would show nothing.
  watch.reset();
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(events, 0);
  EXPECT_GE(kept.events, 1) << "the change was pending";
}

TEST(ChangeNotify, StoppedWatchDeliversNothing) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeFileName);
  watch.notify.SetActive(true);
  watch.notify.SetActive(false);
  EXPECT_FALSE(watch.notify.Active());
  test::WriteFile(dir.path() / "job.ps", "x");
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(watch.events, 0);
}

// The box runs its own message loop inside the showBox handler, so the event has to arrive through
// that inner loop. The timers order the steps: box at 10 ms, file at 150 ms, and the event then
// closes the box.
TEST(ChangeNotify, EventsReachTheHandlerInsideAModalBox) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeFileName);
  bool boxOpen = false, deliveredInBox = false, boxReturned = false;
  watch.onEvent = [&] {
    deliveredInBox = boxOpen;
    test::CloseOpenBox();
  };
  watch.notify.SetActive(true);

  TTimer showBox, change, safety;
  showBox.SetInterval(10);
  showBox.OnTimer = [&](TObject*) {
    // Switched off before the box opens, since the box's loop handles timer messages too and
    // another tick would open a second box.
    showBox.SetEnabled(false);
    boxOpen = true;
    ShowMessage(u"Warte auf Änderung");
    boxOpen = false;
    boxReturned = true;
  };
  change.SetInterval(150);
  change.OnTimer = [&](TObject*) {
    change.SetEnabled(false);
    test::WriteFile(dir.path() / "signal", "");
  };
  // Without an event the box would stay open for good.
  safety.SetInterval(8000);
  // Fires at 8 seconds, inside the 10 second wait below. If no event comes, the box still closes
  // and the test fails on events and deliveredInBox instead of hanging.
  safety.OnTimer = [&](TObject*) { test::CloseOpenBox(); };
  showBox.SetEnabled(true);
  change.SetEnabled(true);
  safety.SetEnabled(true);

  EXPECT_TRUE(test::HandleMessagesUntil([&] { return boxReturned; }, 10000));
  // Exactly one can be asked for here: the file is created once, and writing its content is no
  // change of name.
  EXPECT_EQ(watch.events, 1);
  EXPECT_TRUE(deliveredInBox);
}

// A handler may stop, re-arm or destroy its own watch: the call returns, a stopped watch delivers
// nothing more, and the watch can be armed again afterwards.
enum class InHandler { Stop, StopAndRearm, Destroy };

class OwnWatchFromItsHandler : public testing::TestWithParam<InHandler> {};

TEST_P(OwnWatchFromItsHandler, ReturnsAndLeavesTheWatchUsable) {
  test::UseApplication();
  test::TempDir dir;
  auto notify = std::make_unique<TChangeNotify>();
  int events = 0, eventsWhenActed = 0;
  bool acted = false;
  notify->SetDirectory(dir.dir());
  notify->SetAction(TChangeAction::ChangeFileName);
  // Captures nothing of the watch: the handler outlives the watch it destroys.
  notify->OnChangeNotify = [&](TObject*, const std::u16string&, TChangeAction) {
    ++events;
    // The action is taken on the first event only; later ones are just counted. Otherwise
    // StopAndRearm would stop and arm again at every event.
    if (acted) return;
    acted = true;
    eventsWhenActed = events;
    switch (GetParam()) {
      case InHandler::Stop:
        notify->SetActive(false);
        break;
      case InHandler::StopAndRearm:
        notify->SetActive(false);
        notify->SetActive(true);
        break;
      case InHandler::Destroy:
        // Destroys the watch while its own handler is running. From here on the handler must touch
        // neither notify nor the parameters it was given.
        notify.reset();
        break;
    }
  };
  notify->SetActive(true);
  test::WriteFile(dir.path() / "first.ps", "x");
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return acted; }, 5000));
  test::HandleMessagesFor(kSettleMs);
  // notify is null after Destroy, so this case has to return before the uses below.
  if (GetParam() == InHandler::Destroy) {
    EXPECT_EQ(events, eventsWhenActed);
    return;
  }
  if (GetParam() == InHandler::Stop) {
    EXPECT_FALSE(notify->Active());
    test::WriteFile(dir.path() / "unseen.ps", "x");
    test::HandleMessagesFor(kSettleMs);
    EXPECT_EQ(events, eventsWhenActed);
    // Brings the Stop case to the same armed state that StopAndRearm already has, so both share
    // the last check.
    notify->SetActive(true);
  }
  ASSERT_TRUE(notify->Active());
  // Taken afresh because the count so far may differ between the cases; with one event so far,
  // second.ps has to bring it to at least 2.
  const int before = events;
  test::WriteFile(dir.path() / "second.ps", "x");
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return events > before; }, 5000));
  notify->SetActive(false);
  EXPECT_FALSE(notify->Active());
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnWatchFromItsHandler,
                         testing::Values(InHandler::Stop, InHandler::StopAndRearm,
                                         InHandler::Destroy),
                         [](const testing::TestParamInfo<InHandler>& info) -> std::string {
                           switch (info.param) {
                             case InHandler::Stop:
                               return "Stop";
                             case InHandler::StopAndRearm:
                               return "StopAndRearm";
                             case InHandler::Destroy:
                               return "Destroy";
                           }
                           // No enumerator gets here; it gives the lambda a value on every path.
                           return "";
                         });

}  // namespace
}  // namespace tarvelo
