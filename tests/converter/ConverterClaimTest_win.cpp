// A claimed job that Windows will not delete (it was made read-only while its dialog was open)
// does not come back at every start: it goes aside under a name no converter lists again.
#include <gtest/gtest.h>

#include "ConverterRun.h"
#include "ScreenUser.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

TEST(ConverterClaimWin, ClaimThatCannotBeDeletedGoesAsideAndComesNoMore) {
  Installation inst;
  PutJobs(inst, {"A.ps"});
  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));
  auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
  ASSERT_TRUE(dialog);
  const fs::path claimed = inst.spoolDir() / "A.tmp";
  ASSERT_TRUE(fs::exists(claimed));
  // The read-only attribute: DeleteFile refuses the file, MoveFile still takes it.
  fs::permissions(claimed,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_TRUE(PressEscape(*dialog));
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
  EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.tmp.discarded"});
  EXPECT_TRUE(Boxes(inst).empty());

  ChildProcess next;
  ASSERT_TRUE(StartConverter(next, inst));
  EXPECT_EQ(next.WaitExit(kProgramWait), 0) << "no job, no dialog";
  EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.tmp.discarded"});
  EXPECT_TRUE(Boxes(inst).empty());
  fs::permissions(inst.spoolDir() / "A.tmp.discarded", fs::perms::owner_write,
                  fs::perm_options::add);
}

}  // namespace
}  // namespace tarvelo::test
