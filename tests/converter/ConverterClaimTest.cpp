// The claim of one spool job by the real converter, on real folders.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ConverterRun.h"
#include "ScreenUser.h"
#include "system/IniFile.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

using Names = std::set<std::string>;

struct ClaimCase {
  const char* name;
  std::optional<std::vector<std::string>> jobs;  // none: the spool folder does not exist
  std::vector<Names> outcomes;                   // the spool folder afterwards, any of these
};

// Each case in its own installation, all side by side; converters they start are recorded, not
// run. A converter that claimed a job stays in its conversion run, holding the turn (it is ended
// at the end), and starts one converter for the jobs left, at once, so that it waits in line
// ready for the next dialog; one that claimed nothing ends quietly.
TEST(ConverterClaim, ClaimsAtMostOneJobAndStartsNoOtherConverterWhileItConverts) {
  const ClaimCase cases[] = {
      {"one job", std::vector<std::string>{"A.ps"}, {{"A.tmp"}}},
      {"extension in capitals", std::vector<std::string>{"JOB.PS"}, {{"JOB.tmp"}}},
      {"two jobs",
       std::vector<std::string>{"A.ps", "B.ps"},
       {{"A.tmp", "B.ps"}, {"A.ps", "B.tmp"}}},
      {"three jobs",
       std::vector<std::string>{"A.ps", "B.PS", "C.ps"},
       {{"A.tmp", "B.PS", "C.ps"}, {"A.ps", "B.tmp", "C.ps"}, {"A.ps", "B.PS", "C.tmp"}}},
      // The claim left by a converter that ended goes back under another name; neither job is
      // stranded.
      {"a job beside a claim of the same name",
       std::vector<std::string>{"A.ps", "A.tmp"},
       {{"A.tmp", "A~01.ps"}, {"A.ps", "A~01.tmp"}}},
      {"empty spool folder", std::vector<std::string>{}, {{}}},
      {"no spool folder", std::nullopt, {{}}},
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
    return !run.conv.Running() || (claims && outcome);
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
    const size_t jobs = run->c.jobs ? run->c.jobs->size() : 0;
    EXPECT_EQ(RecordedStarts(run->inst).size(), jobs > 1 ? 1u : 0u);
    if (!run->conv.Running()) {
      EXPECT_EQ(run->conv.WaitExit(kProgramWait), 0);
    }
    EXPECT_EQ(fs::exists(run->inst.spoolDir()), run->c.jobs.has_value())
        << "the converter never creates it";
    EXPECT_TRUE(fs::is_directory(run->inst.settingsDir())) << "created with its missing parents";
    EXPECT_TRUE(Boxes(run->inst).empty());
  }
}

struct DialogCase {
  const char* name;
  std::optional<std::vector<std::string>> jobs;  // none: the spool folder does not exist
  std::vector<Names> claimed;   // the spool folder while the dialog is open, any of these
  std::vector<Names> outcomes;  // the spool folder afterwards, any of these
};

template <class T>
bool OneOf(const std::vector<T>& options, const T& value) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// What the converter claimed can be seen in the spool folder while its save dialog is open;
// cancelled, the dialog takes the job with it and the program ends without touching the settings.
// Without a job there is no dialog and the program ends quietly.
TEST(ConverterClaim, ClaimsAtMostOneJobAndACancelledDialogDeletesIt) {
  const DialogCase cases[] = {
      {"one job", std::vector<std::string>{"A.ps"}, {{"A.tmp"}}, {{}}},
      {"extension in capitals", std::vector<std::string>{"JOB.PS"}, {{"JOB.tmp"}}, {{}}},
      // A converter that ended during its dialog left the job claimed: it comes again.
      {"a claimed job", std::vector<std::string>{"A.tmp"}, {{"A.tmp"}}, {{}}},
      {"empty spool folder", std::vector<std::string>{}, {}, {{}}},
      {"no spool folder", std::nullopt, {}, {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (c.jobs) PutJobs(inst, *c.jobs);
    ASSERT_FALSE(fs::exists(inst.settingsDir()));

    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    if (!c.claimed.empty()) {
      auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
      ASSERT_TRUE(dialog);
      const Names during = FileNames(inst.spoolDir());
      EXPECT_TRUE(OneOf(c.claimed, during))
          << "spool folder holds " << testing::PrintToString(during);
      ASSERT_TRUE(PressEscape(*dialog));
    }
    EXPECT_EQ(conv.WaitExit(kProgramWait), 0);

    const Names after = FileNames(inst.spoolDir());
    EXPECT_TRUE(OneOf(c.outcomes, after)) << "spool folder holds " << testing::PrintToString(after);
    EXPECT_EQ(fs::exists(inst.spoolDir()), c.jobs.has_value()) << "the converter never creates it";
    EXPECT_TRUE(fs::is_directory(inst.settingsDir())) << "created with its missing parents";
    EXPECT_EQ(FileNames(inst.settingsDir()), Names{}) << "settings untouched";
    EXPECT_TRUE(Boxes(inst).empty());
    // A converter started for a job still waiting ends on the shutdown signal.
    WriteFile(inst.res() / "stop.flag", "");
  }
}

// Of two converters that start together on one job, exactly one gets the turn, takes the job and
// asks where its PDF goes; the other ends quietly. The job is converted once.
TEST(ConverterClaim, TwoConvertersStartedTogetherConvertOneJobOnce) {
  Installation inst;
  TempDir pdfs;
  fs::create_directories(inst.settingsDir());
  TIniFile(ToU16(inst.settingsDir() / "tarvelo.ini"))
      .WriteString(u"settings", u"savepath", pdfs.dir());
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PutJobs(inst, {"0123456789abcdeA.ps"});
    ChildProcess first, second;
    ASSERT_TRUE(StartConverter(first, inst));
    ASSERT_TRUE(StartConverter(second, inst));
    std::optional<std::string> dialog;
    ChildProcess* taker = nullptr;
    ASSERT_TRUE(PollUntil(
        [&] {
          for (ChildProcess* conv : {&first, &second}) {
            dialog = FindShownWindow(OwnerOf(*conv), kSaveDialogCaption);
            if (dialog) taker = conv;
            if (dialog) return true;
          }
          return false;
        },
        kProgramWait));
    ChildProcess& other = taker == &first ? second : first;
    EXPECT_EQ(other.WaitExit(kProgramWait), 0);
    EXPECT_EQ(FileNames(inst.spoolDir()), Names{"0123456789abcdeA.tmp"});

    // The first round converts; the others only look at the claim and end the taker at once.
    if (round == 0) {
      ASSERT_TRUE(PressReturn(*dialog));
      EXPECT_TRUE(WaitForShownWindow(OwnerOf(*taker), kSucceededCaption, kProgramWait));
      EXPECT_EQ(FileNames(pdfs.path()), Names{"A.pdf"});
      EXPECT_EQ(FileNames(inst.spoolDir()), Names{});
      WriteFile(inst.res() / "stop.flag", "");
      EXPECT_EQ(taker->WaitExit(kProgramWait), 0);
    } else {
      taker->Kill();
      fs::remove(inst.spoolDir() / "0123456789abcdeA.tmp");
    }
  }
  EXPECT_TRUE(Boxes(inst).empty());
}

}  // namespace
}  // namespace tarvelo::test
