// Linux-only properties of the directory watch. Wine cannot show these: it signals last-write at
// every write and loses changes made between a signal and the re-arm.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CountingWatch.h"
#include "DesktopTestSupport.h"
#include "TestSupport.h"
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

// Five flushed writes with messages handled after each give a watch that signals per write five
// chances to count too early, so zero events before the close shows that only the close counts.
TEST(ChangeNotifyLinux, AFileWrittenInPiecesGivesExactlyOneEventWhenClosed) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeLastWrite);
  watch.notify.SetActive(true);

  {
    std::ofstream job(dir.path() / "job.ps", std::ios::binary);
    for (int i = 0; i < 5; ++i) {
      job << "%!PS line " << i << "\n";
      job.flush();
      test::HandleMessagesFor(30);
    }
    EXPECT_EQ(watch.events, 0) << "a job still being written must not count as written";
  }
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return watch.events > 0; }, 5000));
  // Keeps handling messages after the first event, because a surplus one would arrive later and a
  // count taken at once would miss it.
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(watch.events, 1);
}

TEST(ChangeNotifyLinux, ABurstDuringTheHandlerGivesExactlyOneMoreEvent) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeLastWrite);
  watch.onEvent = [&] {
    // Only the first event writes files; without this condition every event would cause the next
    // and the count would never settle.
    if (watch.events == 1) {
      for (int i = 0; i < 5; ++i) test::WriteFile(dir.path() / ("burst" + std::to_string(i)), "x");
    }
  };
  watch.notify.SetActive(true);
  test::WriteFile(dir.path() / "first", "x");
  // One event for "first" and one for all five burst files make two; a watch that queued each file
  // would reach six.
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return watch.events >= 2; }, 5000));
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(watch.events, 2);
}

// The handler may open a box; the watch must not hand it a second event from inside that box.
TEST(ChangeNotifyLinux, NoEventReachesAHandlerStillShowingABox) {
  test::UseApplication();
  test::TempDir dir;
  CountingWatch watch(dir, TChangeAction::ChangeFileName);
  // Counts handler calls that are nested in each other: an event delivered from inside the box
  // would raise maxDepth to 2.
  int depth = 0, maxDepth = 0;
  TTimer closer;
  closer.SetInterval(300);
  closer.OnTimer = [&](TObject*) { test::CloseOpenBox(); };
  watch.onEvent = [&] {
    maxDepth = std::max(maxDepth, ++depth);
    if (watch.events == 1) {
      // Written before the box opens, so the change is already pending while the box's own loop
      // handles messages for about 300 ms.
      test::WriteFile(dir.path() / "during-box", "x");
      closer.SetEnabled(true);
      ShowMessage(u"Handler läuft");
      closer.SetEnabled(false);
    }
    --depth;
  };
  watch.notify.SetActive(true);
  test::WriteFile(dir.path() / "first", "x");
  EXPECT_TRUE(test::HandleMessagesUntil([&] { return watch.events >= 2; }, 5000));
  test::HandleMessagesFor(kSettleMs);
  EXPECT_EQ(watch.events, 2);
  EXPECT_EQ(maxDepth, 1);
}

TEST(ChangeNotifyLinux, TheWatchDescriptorIsNotInherited) {
  test::UseApplication();
  test::TempDir dir;
  TChangeNotify notify;
  notify.SetDirectory(dir.dir());
  notify.SetActive(true);
  int inotifyDescriptors = 0;
  // Each entry here is a symbolic link named after a descriptor number; an entry that can't be
  // read is skipped through the error code instead of throwing.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (ec || target.string() != "anon_inode:inotify") continue;
    ++inotifyDescriptors;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  // Makes sure the loop checked something; more than one inotify descriptor is allowed, but each
  // must close on exec.
  EXPECT_GE(inotifyDescriptors, 1);
}

}  // namespace
}  // namespace tarvelo
