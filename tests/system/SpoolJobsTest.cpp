// The claim's home: what counts as a waiting job, a claim with its hold, the give-back of claims
// nobody holds, the disposal of a job done with, and the rename to a free name they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "system/ClaimHold.h"
#include "system/SpoolJobs.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void Put(const test::TempDir& dir, const std::string& name) {
  test::WriteFile(dir.path() / name, "%!PS\n");
}

TEST(SpoolJobs, WaitingJobsAreTheUnclaimedOnesBesideTheExceptions) {
  test::TempDir dir;
  EXPECT_FALSE(JobsWaiting(dir.dir()));
  Put(dir, "0123456789abcdeA.tmp");
  fs::create_directory(dir.path() / "folder.ps");
  EXPECT_FALSE(JobsWaiting(dir.dir())) << "a claim or a folder is no waiting job";
  EXPECT_TRUE(JobsOrClaimedJobsWaiting(dir.dir()));
  Put(dir, "0123456789abcdeB.PS");
  EXPECT_TRUE(JobsWaiting(dir.dir()));
  EXPECT_FALSE(JobsWaiting(dir.dir(), {dir.dir() + u"0123456789abcdeB.PS"}));
  EXPECT_FALSE(JobsWaiting(dir.dir() + u"missing"));
}

TEST(SpoolJobs, ClaimTakesTheFirstThatCanBeClaimedAndHoldsIt) {
  test::TempDir dir;
  Put(dir, "0123456789abcdeB.ps");
  Put(dir, "0123456789abcdeC.ps");
  // B's claimed name is taken: B is claimed under another one; a job that is gone is skipped.
  Put(dir, "0123456789abcdeB.tmp");
  const std::vector<std::u16string> jobs{dir.dir() + u"0123456789abcdeA.ps",
                                         dir.dir() + u"0123456789abcdeB.ps",
                                         dir.dir() + u"0123456789abcdeC.ps"};
  TClaimHold hold;
  const auto claim = ClaimFirstJob(jobs, hold);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->index, 1u);
  EXPECT_EQ(claim->path, spool::ClaimedName(jobs[1], 1));
  EXPECT_TRUE(IsClaimHeld(claim->path));

  // Nobody else holds the older claim: given back, under another name where its own is taken.
  Put(dir, "0123456789abcdeA.tmp");
  Put(dir, "0123456789abcdeA.ps");
  ReturnClaimedJobs(dir.dir());
  EXPECT_TRUE(fs::exists(test::ToPath(claim->path))) << "a held claim stays";
  EXPECT_EQ(Names(dir).count("0123456789abcdeB.tmp"), 0u) << "given back";
  EXPECT_EQ(Names(dir).count("0123456789abcdeA.tmp"), 0u) << "given back beside a taken name";

  EXPECT_EQ(DisposeOfClaim(hold, claim->path), std::error_code());
  EXPECT_FALSE(fs::exists(test::ToPath(claim->path)));
  EXPECT_FALSE(IsClaimHeld(claim->path));
  size_t jobsLeft = 0;
  for (const std::string& name : Names(dir)) jobsLeft += spool::IsJobName(FromUtf8(name));
  EXPECT_EQ(jobsLeft, 4u) << "A, A given back, B given back, C";
}

TEST(SpoolJobs, NoClaimWhereNothingCanBeClaimed) {
  test::TempDir dir;
  TClaimHold hold;
  EXPECT_FALSE(ClaimFirstJob({dir.dir() + u"0123456789abcdeGone.ps"}, hold));
  EXPECT_FALSE(ClaimFirstJob({}, hold));
}

TEST(SpoolJobs, RenameToAFreeNameTriesOnlyWhileTheNameIsTaken) {
  test::TempDir dir;
  Put(dir, "from");
  Put(dir, "to0");
  Put(dir, "to1");
  unsigned tries = 0;
  const auto renamed = RenameToFreeName(dir.dir() + u"from", [&](unsigned attempt) {
    ++tries;
    return dir.dir() + u"to" + IntToStr(static_cast<int32_t>(attempt));
  });
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, dir.dir() + u"to2");
  EXPECT_EQ(tries, 3u);
  tries = 0;
  EXPECT_FALSE(RenameToFreeName(dir.dir() + u"from", [&](unsigned) {
    ++tries;
    return dir.dir() + u"to0";
  })) << "gone: no name is worth another try";
  EXPECT_EQ(tries, 1u);
}

}  // namespace
}  // namespace tarvelo
