// The converters' turn, with the real watcher and the real converters behind the recorder: one
// save dialog at a time, converters without the turn ending at once, the next job's dialog not
// waiting for a panel's countdown, and a job whose converter ended during its dialog coming again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Ghostscript.h"
#include "ScreenUser.h"
#include "WatcherHarness.h"
#include "core/Text.h"
#include "system/IniFile.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;
using Clock = std::chrono::steady_clock;

constexpr char kPrefix[] = "0123456789abcde";

std::string TextJob(const std::string& text) {
  return "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 720 moveto (" + text +
         ") show\nshowpage\n";
}

Names FilesIn(const fs::path& dir) {
  Names names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// A watcher whose converters are real (counted by the recorder in front of them) and save their
// PDFs, proposed as they are, into a folder of the test's.
class ConverterTurn : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(inst_.settingsDir());
    TIniFile(ToU16(inst_.settingsDir() / "tarvelo.ini"))
        .WriteString(u"settings", u"savepath", pdfs_.dir());
    UseRecorderBeforeTheRealConverter(inst_);
    ASSERT_TRUE(StartWatcher(watcher_, inst_));
    ASSERT_TRUE(WaitUntilWatching(watcher_, inst_));
    // The probes' converters found no job and end by themselves.
    ASSERT_TRUE(PollUntil([&] { return ConverterPids(inst_).empty(); }, Timing().patience));
    fs::remove(inst_.spoolDir() / "probe.txt");
  }
  void TearDown() override { EndConverters(inst_); }

  WindowOwner Converters() const { return WindowOwner{0, RecordedConverter(inst_)}; }

  // Waits for a converter's save dialog and confirms the proposed path.
  testing::AssertionResult AnswerNextDialog() {
    auto dialog = WaitForShownWindow(Converters(), kSaveDialogCaption, Timing().patience);
    if (!dialog) return testing::AssertionFailure() << "no save dialog came";
    if (!PressReturn(*dialog)) return testing::AssertionFailure() << "the dialog stayed open";
    return testing::AssertionSuccess();
  }

  Installation inst_;
  TempDir pdfs_;
  ChildProcess watcher_;
};

enum class Ending { ShutdownSignal, Killed };

class JobOfAnEndedConverter : public ConverterTurn, public testing::WithParamInterface<Ending> {};

// The claimed job stays in the spool folder (as ".tmp"). The shutdown signal ends the watcher too,
// and the converter once its dialog is answered, without converting: a new watcher's look finds
// the job. A killed converter leaves the watcher running: the next print brings back both jobs,
// one dialog after the other.
TEST_P(JobOfAnEndedConverter, ComesAgainAndBecomesItsPdf) {
  WriteSpoolFile(inst_, std::string(kPrefix) + "Brief.ps", TextJob("Brief an tarvelo"));
  auto dialog = WaitForShownWindow(Converters(), kSaveDialogCaption, Timing().patience);
  ASSERT_TRUE(dialog);
  Names expected{"Brief.pdf"};
  ChildProcess newWatcher;
  if (GetParam() == Ending::ShutdownSignal) {
    WriteFile(inst_.res() / "stop.txt", "");
    EXPECT_EQ(watcher_.WaitExit(Timing().patience), 0);
    ASSERT_TRUE(PressReturn(*dialog));
    ASSERT_TRUE(PollUntil([&] { return ConverterPids(inst_).empty(); }, Timing().patience))
        << "the converter did not end on the shutdown signal";
    EXPECT_TRUE(FilesIn(pdfs_.path()).empty());
    EXPECT_EQ(FilesIn(inst_.spoolDir()), Names{std::string(kPrefix) + "Brief.tmp"});
    fs::remove(inst_.res() / "stop.txt");
    ASSERT_TRUE(StartWatcher(newWatcher, inst_));
  } else {
    ASSERT_GT(KillConverters(inst_), 0u);
    EXPECT_EQ(FilesIn(inst_.spoolDir()), Names{std::string(kPrefix) + "Brief.tmp"});
    WriteSpoolFile(inst_, std::string(kPrefix) + "Notiz.ps", TextJob("Notiz"));
    expected.insert("Notiz.pdf");
  }

  for (size_t i = 0; i < expected.size(); ++i) ASSERT_TRUE(AnswerNextDialog()) << i;
  ASSERT_TRUE(PollUntil([&] { return FilesIn(pdfs_.path()) == expected; }, Timing().patience))
      << testing::PrintToString(FilesIn(pdfs_.path()));
  std::optional<std::string> text;
  ASSERT_TRUE(PollUntil([&] { return (text = PdfText(pdfs_.path() / "Brief.pdf")).has_value(); },
                        Timing().patience));
  EXPECT_NE(text->find("Brief an tarvelo"), std::string::npos) << *text;
  EXPECT_TRUE(PollUntil([&] { return FilesIn(inst_.spoolDir()).empty(); }, Timing().patience));
  EXPECT_TRUE(Boxes(inst_).empty());
}

INSTANTIATE_TEST_SUITE_P(Ending, JobOfAnEndedConverter,
                         testing::Values(Ending::ShutdownSignal, Ending::Killed),
                         [](const auto& info) {
                           return info.param == Ending::ShutdownSignal ? "ShutdownSignal"
                                                                       : "Killed";
                         });

// A converter that does not get the turn must end about as fast as one that finds no job: most of
// them within a second, none after a time that would mean it waited for the turn (the sixty
// dialogs take minutes; a panel counts down 20 s). The bounds allow for a loaded machine (a debug
// build with sanitizers starts slowly: single starts of over 5 s were seen on two busy cores), and
// Wine takes far longer to start and tear down a process.
#ifdef _WIN32
constexpr long long kTurnlessMedianMs = 5000;
#else
constexpr long long kTurnlessMedianMs = 1000;
#endif
constexpr long long kTurnlessMostMs = 15000;

// Sixty jobs at once: a background look every 50 ms counts the open save dialogs and notes how
// long each converter process lives, while the test answers each dialog as it comes. The jobs'
// Ghostscript is the recording stand-in: what is shown here is the order, not the PDF.
TEST_F(ConverterTurn, SixtyJobsAtOnceGetOneDialogAfterTheOther) {
  inst_.UseGhostscript(Ghostscript::Recording);
  struct Life {
    Clock::time_point first, last;
  };
  std::mutex mutex;
  // One entry per process life. A process id missing from a look and seen again is a new
  // process: Wine hands out ids again once hundreds of processes have come and gone.
  std::vector<Life> lives;
  std::map<long, size_t> current;  // ids seen in the last look, and their lives
  size_t mostDialogs = 0;
  std::atomic<bool> stop{false};
  std::thread look([&] {
    while (!stop) {
      const auto now = Clock::now();
      const auto pids = ConverterPids(inst_);
      const size_t dialogs = ShownWindows(Converters(), kSaveDialogCaption).size();
      {
        std::lock_guard<std::mutex> lock(mutex);
        std::map<long, size_t> seen;
        for (long pid : pids) {
          auto it = current.find(pid);
          if (it == current.end()) {
            lives.push_back(Life{now, now});
            seen[pid] = lives.size() - 1;
          } else {
            lives[it->second].last = now;
            seen[pid] = it->second;
          }
        }
        current = std::move(seen);
        mostDialogs = std::max(mostDialogs, dialogs);
      }
      SleepMs(50);
    }
  });

  const int jobs = 60;
  for (int i = 0; i < jobs; ++i) {
    std::string n = std::to_string(i);
    if (n.size() < 2) n.insert(n.begin(), '0');
    WriteSpoolFile(inst_, std::string(kPrefix) + "Job" + n + ".ps", TextJob("Job " + n));
  }
  const auto started = Clock::now();
  int answered = 0;
  while (answered < jobs && AnswerNextDialog()) ++answered;
  const auto took = Clock::now() - started;
  EXPECT_EQ(answered, jobs);
  EXPECT_TRUE(PollUntil([&] { return FilesIn(inst_.spoolDir()).empty(); }, Timing().patience))
      << testing::PrintToString(FilesIn(inst_.spoolDir()));
  SleepMs(static_cast<int>(Timing().quiet.count()));
  stop = true;
  look.join();

  EXPECT_EQ(mostDialogs, 1u);
  // Each job's converter shows its dialog and then its panel, and lives longest; every other
  // converter is one without the turn (or one that found no job) and ends at once.
  std::vector<long long> ms;
  for (const Life& life : lives) {
    ms.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(life.last - life.first).count());
  }
  std::sort(ms.rbegin(), ms.rend());
  ASSERT_GE(ms.size(), static_cast<size_t>(jobs));
  const std::vector<long long> turnless(ms.begin() + jobs, ms.end());
  if (!turnless.empty()) {
    EXPECT_LE(turnless[turnless.size() / 2], kTurnlessMedianMs)
        << "median life (ms) of " << testing::PrintToString(turnless);
    EXPECT_LE(turnless.front(), kTurnlessMostMs)
        << "longest life (ms) of " << testing::PrintToString(turnless);
  }
  const auto args = inst_.RecordedGhostscriptArguments();
  ASSERT_TRUE(args);
  EXPECT_NE(args->back().find("Job"), std::string::npos);
  EXPECT_TRUE(Boxes(inst_).empty());
  std::cout << "[ figures ] " << jobs << " dialogs answered in "
            << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s, "
            << lives.size() << " converter processes; without the turn: median life "
            << (turnless.empty() ? 0 : turnless[turnless.size() / 2]) << " ms, longest "
            << (turnless.empty() ? 0 : turnless.front()) << " ms\n";
}

// The turn is given back before the panel counts down: the next job's dialog comes while the
// panel of the one before is still there.
TEST_F(ConverterTurn, JobPrintedWhileAPanelCountsDownGetsItsDialogAtOnce) {
  inst_.UseGhostscript(Ghostscript::Recording);
  WriteSpoolFile(inst_, std::string(kPrefix) + "Erster.ps", TextJob("Erster"));
  ASSERT_TRUE(AnswerNextDialog());
  ASSERT_TRUE(WaitForShownWindow(Converters(), kSucceededCaption, Timing().patience));

  const auto printed = Clock::now();
  WriteSpoolFile(inst_, std::string(kPrefix) + "Zweiter.ps", TextJob("Zweiter"));
  ASSERT_TRUE(WaitForShownWindow(Converters(), kSaveDialogCaption, Timing().patience));
  const auto waited = Clock::now() - printed;
  EXPECT_TRUE(FindShownWindow(Converters(), kSucceededCaption)) << "the first panel has gone";
  // Far below the panel's 20 seconds.
  EXPECT_LT(waited, Timing().patience / 4);
}

}  // namespace
}  // namespace tarvelo::test
