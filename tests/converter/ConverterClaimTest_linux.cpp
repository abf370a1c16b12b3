// A spool folder that is not the user's own is never used: the converter takes no job from it.
// A job that cannot be held (a link) goes aside once instead of coming back at every start.
// A converter that cannot have the turn waits in line before it needs a window system, or ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "ConverterRun.h"
#include "ScreenUser.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

// Each case spoils the folder above the spool folder after a job was put there, then expects the
// converter to end by itself with code 0, without a message box.
TEST(ConverterClaimLinux, SpoolFolderThatIsNotTheUsersOwnIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)(const Installation& inst, const fs::path& jobs);
  };
  const Case cases[] = {
      {"open to others",
       [](const Installation&, const fs::path& jobs) {
         // Mode 0755: others may read and enter but not write, and that alone must be enough for a
         // refusal.
         fs::permissions(jobs, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
       }},
      {"a link to a private folder",
       [](const Installation& inst, const fs::path& jobs) {
         const fs::path elsewhere = inst.dir() / "elsewhere";
         // The job moves along, so the old path still reaches A.ps through the link.
         fs::rename(jobs, elsewhere);
         fs::create_directory_symlink(elsewhere, jobs);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    PutJobs(inst, {"A.ps"});
    const fs::path jobs = inst.spoolDir().parent_path();
    c.make(inst, jobs);
    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
    // A claim would have renamed the job to A.tmp.
    EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.ps"});
    EXPECT_TRUE(Boxes(inst).empty());
  }
}

TEST(ConverterClaimLinux, JobThatCannotBeHeldGoesAsideOnceAndComesNoMore) {
  Installation inst;
  MakeSpoolFolder(inst);
  const fs::path target = inst.dir() / "target.ps";
  std::ofstream(target) << "%!PS\nshowpage\n";
  fs::create_symlink(target, inst.spoolDir() / "A.ps");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    EXPECT_EQ(conv.WaitExit(kProgramWait), 0) << "no dialog for a claim it cannot hold";
    EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.tmp.discarded"});
    EXPECT_TRUE(Boxes(inst).empty());
  }
  EXPECT_TRUE(fs::is_symlink(inst.spoolDir() / "A.tmp.discarded"));
  EXPECT_TRUE(fs::exists(target));
}

// While a dialog holds the turn and more jobs wait, the holder's successor waits in line for it
// (started as the holder claimed, so that it is ready when the dialog is answered), and any
// further converter ends at once with 0, before it starts the toolkit (it runs without any
// display). When the holder dies, the one in line goes on at once and shows the dialog for the
// job left.
TEST(ConverterTurnLinux, OneWaitsInLineTheNextEndsBeforeItNeedsADisplay) {
  Installation inst;
  PutJobs(inst, {"A.ps", "B.ps"});
  ChildProcess holder;
  ASSERT_TRUE(StartConverter(holder, inst));
  const auto first = WaitForShownWindow(OwnerOf(holder), kSaveDialogCaption, kProgramWait);
  ASSERT_TRUE(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  Env env;
  for (const auto& [key, value] : inst.env()) {
    if (key != "QT_QPA_PLATFORM") env.emplace_back(key, value);
  }
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.emplace_back(variable, "");
  }
  ChildProcess next;
  ASSERT_TRUE(next.Start(inst.converter(), {}, env, inst.dir()));
  EXPECT_EQ(next.WaitExit(std::chrono::milliseconds(1500)), 0);
  const WindowOwner anyConverter{0, inst.converter()};
  EXPECT_EQ(ShownWindows(anyConverter, kSaveDialogCaption).size(), 1u) << "the holder's alone";

  holder.Kill();
  // The dead holder's claim comes again, and the job left; each converter's successor is waiting
  // by the time its dialog shows.
  std::string previous = *first;  // a dead client's window may stay listed a moment
  for (int round = 0; round < 2; ++round) {
    std::string dialog;
    ASSERT_TRUE(PollUntil(
        [&] {
          for (const std::string& w : ShownWindows(anyConverter, kSaveDialogCaption)) {
            if (w != previous) dialog = w;
          }
          return !dialog.empty();
        },
        std::chrono::seconds(2)))
        << "the turn is handed on at once";
    const std::set<std::string> now = FileNames(inst.spoolDir());
    EXPECT_EQ(std::count_if(now.begin(), now.end(),
                            [](const std::string& name) { return name.ends_with(".tmp"); }),
              1)
        << "one job claimed: " << testing::PrintToString(now);
    ASSERT_TRUE(PressEscape(dialog));
    previous = dialog;
  }
  EXPECT_TRUE(PollUntil([&] { return FileNames(inst.spoolDir()).empty(); }, kProgramWait));
}

}  // namespace
}  // namespace tarvelo::test
