// A spool folder that is not the user's own is never used: the converter takes no job from it.
// A job that cannot be held (a link) goes aside once instead of coming back at every start.
// A converter that cannot have the turn waits in line before it needs a window system, or ends.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ConverterRun.h"
#include "ScreenUser.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

TEST(ConverterClaimLinux, SpoolFolderThatIsNotTheUsersOwnIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)(const Installation& inst, const fs::path& jobs);
  };
  const Case cases[] = {
      {"open to others",
       [](const Installation&, const fs::path& jobs) {
         fs::permissions(jobs, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
       }},
      {"a link to a private folder",
       [](const Installation& inst, const fs::path& jobs) {
         const fs::path elsewhere = inst.dir() / "elsewhere";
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

// While a dialog holds the turn, one converter waits in line for it, and any further one ends at
// once with 0, before it starts the toolkit (it runs without any display). When the holder dies,
// the one in line goes on at once and shows the dialog for the job left.
TEST(ConverterTurnLinux, OneWaitsInLineTheNextEndsBeforeItNeedsADisplay) {
  Installation inst;
  PutJobs(inst, {"A.ps", "B.ps"});
  ChildProcess holder;
  ASSERT_TRUE(StartConverter(holder, inst));
  ASSERT_TRUE(WaitForShownWindow(OwnerOf(holder), kSaveDialogCaption, kProgramWait));

  ChildProcess inLine;
  ASSERT_TRUE(StartConverter(inLine, inst));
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
  EXPECT_TRUE(inLine.Running()) << "the one in line waits for the turn";
  EXPECT_FALSE(FindShownWindow(OwnerOf(inLine), kSaveDialogCaption));

  holder.Kill();
  auto dialog = WaitForShownWindow(OwnerOf(inLine), kSaveDialogCaption, std::chrono::seconds(2));
  ASSERT_TRUE(dialog) << "the holder's death hands the turn on at once";
  ASSERT_TRUE(PressEscape(*dialog));
  EXPECT_EQ(inLine.WaitExit(kProgramWait), 0);
}

}  // namespace
}  // namespace tarvelo::test
