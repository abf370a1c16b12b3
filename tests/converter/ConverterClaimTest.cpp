// The claim of one spool job by the real converter, on real folders.
#include <gtest/gtest.h>

#include <memory>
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
  size_t starts;  // converters it starts: one when it claimed a job and others still wait
};

// Each case in its own installation, all side by side; the converters it starts are recorded, not
// run. A converter that claimed a job may stay (its conversion run) and is ended at the end; one
// that claimed nothing ends quietly.
TEST(ConverterClaim, ClaimsAtMostOneJobAndHandsTheRestOnToOneMoreConverter) {
  const ClaimCase cases[] = {
      {"one job", std::vector<std::string>{"A.ps"}, {{"A.tmp"}}, 0},
      {"extension in capitals", std::vector<std::string>{"JOB.PS"}, {{"JOB.tmp"}}, 0},
      {"two jobs",
       std::vector<std::string>{"A.ps", "B.ps"},
       {{"A.tmp", "B.ps"}, {"A.ps", "B.tmp"}},
       1},
      {"three jobs, one more converter all the same",
       std::vector<std::string>{"A.ps", "B.PS", "C.ps"},
       {{"A.tmp", "B.PS", "C.ps"}, {"A.ps", "B.tmp", "C.ps"}, {"A.ps", "B.PS", "C.tmp"}},
       1},
      {"only claimed files", std::vector<std::string>{"A.tmp"}, {{"A.tmp"}}, 0},
      {"a job whose claimed name is taken: nothing claimed, nothing started",
       std::vector<std::string>{"A.ps", "A.tmp"},
       {{"A.ps", "A.tmp"}},
       0},
      {"empty spool folder", std::vector<std::string>{}, {{}}, 0},
      {"no spool folder", std::nullopt, {{}}, 0},
  };
  struct Run {
    explicit Run(const ClaimCase& cc) : c(cc) {}
    const ClaimCase& c;
    Installation inst;
    ChildProcess conv;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const auto& c : cases) {
    auto& run = *runs.emplace_back(std::make_unique<Run>(c));
    if (c.jobs) PutJobs(run.inst, *c.jobs);
    ASSERT_FALSE(fs::exists(run.inst.settingsDir()));
    ASSERT_TRUE(
        run.conv.Start(ConverterBesideTheRecorder(run.inst), {}, run.inst.env(), run.inst.dir()));
  }
  const auto settled = [](Run& run) {
    const Names now = FileNames(run.inst.spoolDir());
    const bool outcome =
        std::find(run.c.outcomes.begin(), run.c.outcomes.end(), now) != run.c.outcomes.end();
    const bool claims = run.c.jobs && Names(run.c.jobs->begin(), run.c.jobs->end()) != now;
    return !run.conv.Running() ||
           (claims && outcome && RecordedStarts(run.inst).size() >= run.c.starts);
  };
  for (auto& run : runs) EXPECT_TRUE(PollUntil([&] { return settled(*run); }, kProgramWait));
  // Time for a start that should not come.
  SleepMs(3000);

  for (auto& run : runs) {
    SCOPED_TRACE(run->c.name);
    const Names after = FileNames(run->inst.spoolDir());
    EXPECT_NE(std::find(run->c.outcomes.begin(), run->c.outcomes.end(), after),
              run->c.outcomes.end())
        << "spool folder holds " << testing::PrintToString(after);
    const auto starts = RecordedStarts(run->inst);
    EXPECT_EQ(starts.size(), run->c.starts);
    for (const auto& dir : starts) {
      EXPECT_TRUE(fs::equivalent(dir, run->inst.dir())) << dir;
    }
    if (!run->conv.Running()) {
      EXPECT_EQ(run->conv.WaitExit(kProgramWait), 0);
    }
    EXPECT_EQ(fs::exists(run->inst.spoolDir()), run->c.jobs.has_value())
        << "the converter never creates it";
    EXPECT_TRUE(fs::is_directory(run->inst.settingsDir())) << "created with its missing parents";
    EXPECT_TRUE(Boxes(run->inst).empty());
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
