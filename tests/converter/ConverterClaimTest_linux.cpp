// A spool folder that is not the user's own is never used: the converter takes no job from it.
// A job that cannot be held (a link) goes aside once instead of coming back at every start.
#include <gtest/gtest.h>

#include <fstream>

#include "ConverterRun.h"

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

}  // namespace
}  // namespace tarvelo::test
