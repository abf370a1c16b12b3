// The claim of one spool job by the real converter, on real folders.
#include <gtest/gtest.h>

#include <optional>

#include "ConverterRun.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

using Names = std::set<std::string>;

struct ClaimCase {
  const char* name;
  std::optional<std::vector<std::string>> jobs;  // none: the spool folder does not exist
  std::vector<Names> outcomes;                   // the spool folder afterwards, any of these
};

// Until the conversion run exists, the converter ends right after its start-up, leaving the
// claimed file as it is: what it claimed can be seen in the spool folder.
TEST(ConverterClaim, ClaimsAtMostOneJobAndEndsQuietly) {
  const ClaimCase cases[] = {
      {"one job", std::vector<std::string>{"A.ps"}, {{"A.tmp"}}},
      {"extension in capitals", std::vector<std::string>{"JOB.PS"}, {{"JOB.tmp"}}},
      {"two jobs",
       std::vector<std::string>{"A.ps", "B.ps"},
       {{"A.tmp", "B.ps"}, {"A.ps", "B.tmp"}}},
      {"only claimed files", std::vector<std::string>{"A.tmp"}, {{"A.tmp"}}},
      {"empty spool folder", std::vector<std::string>{}, {{}}},
      {"no spool folder", std::nullopt, {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (c.jobs) PutJobs(inst, *c.jobs);
    ASSERT_FALSE(fs::exists(inst.settingsDir()));

    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    EXPECT_EQ(conv.WaitExit(kProgramWait), 0);

    const Names after = FileNames(inst.spoolDir());
    EXPECT_NE(std::find(c.outcomes.begin(), c.outcomes.end(), after), c.outcomes.end())
        << "spool folder holds " << testing::PrintToString(after);
    EXPECT_EQ(fs::exists(inst.spoolDir()), c.jobs.has_value()) << "the converter never creates it";
    EXPECT_TRUE(fs::is_directory(inst.settingsDir())) << "created with its missing parents";
    EXPECT_TRUE(Boxes(inst).empty());
  }
}

// The rename is the only coordination between converters: of two that start together on one job,
// exactly one may take it, and none may take the other's claimed file.
TEST(ConverterClaim, TwoConvertersNeverBothClaimOneJob) {
  Installation inst;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PutJobs(inst, {"A.ps"});
    ChildProcess first, second;
    ASSERT_TRUE(StartConverter(first, inst));
    ASSERT_TRUE(StartConverter(second, inst));
    EXPECT_EQ(first.WaitExit(kProgramWait), 0);
    EXPECT_EQ(second.WaitExit(kProgramWait), 0);

    ASSERT_EQ(FileNames(inst.spoolDir()), Names{"A.tmp"});
    fs::remove(inst.spoolDir() / "A.tmp");
  }
  EXPECT_TRUE(Boxes(inst).empty());
}

}  // namespace
}  // namespace tarvelo::test
