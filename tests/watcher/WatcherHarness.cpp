/*
 * Drives watcher processes from outside and learns what they did by polling logs and folders
 * within the limits of Timing(). A test normally puts the recorder in place, starts a watcher,
 * waits until it is watching and takes the count returned then as its baseline. Later starts are
 * measured against that baseline, so starts caused by probes or by jobs already waiting are not
 * mistaken for the test's own.
 */
#include "WatcherHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <system_error>

#include "core/Text.h"
#include "system/SpecialFolders.h"
#include "system/SpoolJobs.h"

namespace tarvelo::test {

namespace fs = std::filesystem;

const WatcherTiming& Timing() {
  using std::chrono::milliseconds;
#ifdef _WIN32
  // Wine starts a program slowly on a loaded machine (its first start also sets up the prefix).
  static const WatcherTiming t{milliseconds(1000), milliseconds(3000), milliseconds(3000),
                               milliseconds(60000), milliseconds(3000)};
#else
  // In field order: a probe every 300 ms, 1 s without a start counts as settled, 1.5 s before
  // claiming that nothing happened, 30 s of patience, and 500 ms for one job's start.
  static const WatcherTiming t{milliseconds(300), milliseconds(1000), milliseconds(1500),
                               milliseconds(30000), milliseconds(500)};
#endif
  return t;
}

void ReplaceProgram(const fs::path& program, const fs::path& target) {
  // Removing first (rather than overwriting) never writes into a program that is running.
  PollUntil(
      [&] {
        // Errors go into ec so that a failed attempt returns false and is repeated instead of
        // throwing. A target that does not exist is no error for remove, so the copy still goes
        // ahead.
        std::error_code ec;
        fs::remove(target, ec);
        return !ec && fs::copy_file(program, target, fs::copy_options::overwrite_existing, ec);
      },
      Timing().patience);
}

void UseRecorder(const Installation& inst) {
  ReplaceProgram(RecorderProgram(), inst.converter());
}

fs::path RecordedConverter(const Installation& inst) {
  // The extension is kept so that the copy stays a runnable program: a converter ending in .exe
  // gives recorded-converter.exe.
  return inst.dir() / ("recorded-converter" + inst.converter().extension().string());
}

void UseRecorderBeforeTheRealConverter(const Installation& inst) {
  // The copy has to come first, because UseRecorder replaces the original. For the same reason
  // call this once per installation: a second call would copy the recorder over the saved
  // converter.
  fs::copy_file(inst.converter(), RecordedConverter(inst), fs::copy_options::overwrite_existing);
  UseRecorder(inst);
}

void EndConverters(const Installation& inst) {
  WriteFile(inst.res() / "end-converters.txt", "");
  size_t starts = StartCount(inst);
  auto stableSince = std::chrono::steady_clock::now();
  const auto end = stableSince + Timing().patience;
  // A kill or a new start restarts the quiet period, while end stays fixed. With 1 s of quiet, a
  // converter killed 0.4 s into the loop keeps it going until at least 1.4 s.
  while (std::chrono::steady_clock::now() - stableSince < Timing().quiet &&
         std::chrono::steady_clock::now() < end) {
    SleepMs(100);
    const size_t killed = KillConverters(inst);
    const size_t now = StartCount(inst);
    if (killed > 0 || now != starts) {
      starts = now;
      stableSince = std::chrono::steady_clock::now();
    }
  }
  // Removed so that a later call creates the file anew: rewriting an existing file is only a
  // content change, which does not end a watcher.
  fs::remove(inst.res() / "end-converters.txt");
}

size_t StartCount(const Installation& inst) {
  return Starts(inst).size();
}

bool WaitForStarts(const Installation& inst, size_t atLeast) {
  return PollUntil([&] { return StartCount(inst) >= atLeast; }, Timing().patience);
}

size_t SettledStartCount(const Installation& inst) {
  size_t count = StartCount(inst);
  auto stableSince = std::chrono::steady_clock::now();
  // There is no patience limit here: each change of the count restarts the wait, so even the
  // shortest call lasts one full quiet period.
  while (std::chrono::steady_clock::now() - stableSince < Timing().quiet) {
    SleepMs(50);
    size_t now = StartCount(inst);
    if (now != count) {
      count = now;
      stableSince = std::chrono::steady_clock::now();
    }
  }
  return count;
}

bool StartWatcher(ChildProcess& watcher, const Installation& inst,
                  const std::vector<std::u16string>& args) {
  return StartWatcher(watcher, inst, args, inst.env());
}

bool StartWatcher(ChildProcess& watcher, const Installation& inst,
                  const std::vector<std::u16string>& args, const Env& env) {
  return watcher.Start(inst.watcher(), args, env, fs::temp_directory_path());
}

void WriteSpoolFile(const Installation& inst, const std::string& name, const std::string& content) {
  WriteFile(inst.spoolDir() / name, content);
}

std::optional<size_t> WaitUntilWatching(const Installation& inst) {
  return WaitUntilWatching(inst, inst.spoolDir());
}

std::optional<size_t> WaitUntilWatching(const Installation& inst, const fs::path& spoolDir) {
  const size_t before = StartCount(inst);
  const auto end = std::chrono::steady_clock::now() + Timing().patience;
  while (std::chrono::steady_clock::now() < end) {
    // The folder may not be there yet, or may be gone while the watcher makes it again. Then this
    // round writes nothing and only waits one probe interval.
    if (fs::is_directory(spoolDir)) WriteFile(spoolDir / "probe.txt", "x");
    if (PollUntil([&] { return StartCount(inst) > before; }, Timing().probeInterval)) {
      // Several probes may have been written before the first start showed, so their remaining
      // starts are waited for too.
      return SettledStartCount(inst);
    }
  }
  return std::nullopt;
}

std::vector<fs::path> ArmedWatches(const Installation& inst, long pid) {
  std::vector<fs::path> dirs;
  std::istringstream in(ReadFile(inst.watchLog()));
  // The tab belongs to the prefix so that process 12 does not also pick up the lines of process
  // 123.
  const std::string prefix = std::to_string(pid) + "\t";
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string dir = line.substr(prefix.size());
    // The bytes are taken as UTF-8 explicitly, since a path built from a plain string on Windows
    // would be read in the system's code page.
    dirs.push_back(fs::path(std::u8string(dir.begin(), dir.end())));
  }
  return dirs;
}

namespace {

// A path ending in a separator has an empty file name, so "/a/b/" becomes its parent "/a/b", and
// "/a/./b" normalizes to the same text.
fs::path WithoutTrailingSeparator(const fs::path& p) {
  const fs::path normal = p.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// By the text first: under Wine, mingw's equivalent() says no even for the same folder.
bool SameFolder(const fs::path& a, const fs::path& b) {
  if (WithoutTrailingSeparator(a) == WithoutTrailingSeparator(b)) return true;
  // With ec, a folder that does not exist makes the comparison false instead of throwing while the
  // watcher is still making it.
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// True once the watcher has armed a watch on a folder that matches and later its shutdown watch
// (on res, always armed last at start).
template <typename Matches>
bool WaitForArmedThenShutdown(const ChildProcess& watcher, const Installation& inst,
                              Matches matches) {
  return PollUntil(
      [&] {
        const auto dirs = ArmedWatches(inst, watcher.Pid());
        // Order matters: spool then res passes, while res then spool does not, because the search
        // for res begins after the first match. That match exists when first + 1 is formed, so the
        // range is valid even if it is the last entry.
        const auto first = std::find_if(dirs.begin(), dirs.end(), matches);
        return first != dirs.end() && std::any_of(first + 1, dirs.end(), [&](const fs::path& dir) {
                 return SameFolder(dir, inst.res());
               });
      },
      Timing().patience);
}

}  // namespace

std::optional<size_t> WaitUntilWatching(const ChildProcess& watcher, const Installation& inst) {
  const fs::path spool = inst.spoolDir();
  if (!WaitForArmedThenShutdown(watcher, inst,
                                [&](const fs::path& dir) { return SameFolder(dir, spool); })) {
    // The log is printed here because the caller gets only an empty result. The failure is not
    // fatal, so stopping the test is left to the caller's own ASSERT.
    ADD_FAILURE() << "watcher " << watcher.Pid() << " did not arm " << spool << " and then "
                  << inst.res() << "; the watch log:\n"
                  << ReadFile(inst.watchLog());
    return std::nullopt;
  }
  // The watcher's first look hands jobs that waited (or were left claimed) to a converter.
  return JobsOrClaimedJobsWaiting(ToU16(spool)) ? SettledStartCount(inst) : StartCount(inst);
}

bool WaitUntilAwaitingFolder(const ChildProcess& watcher, const Installation& inst) {
  // The folder is missing, so no armed watch can be on it: every other one is on a level.
  return WaitForArmedThenShutdown(
      watcher, inst, [&](const fs::path& dir) { return !SameFolder(dir, inst.res()); });
}

void ShareNamespace(Installation& other, const Installation& owner) {
  other.WriteGlobalIni("[settings]\r\nnamespace=" + ToUtf8(owner.ns()) + "\r\n");
}

void ExpectReportAndEnd(const Installation& inst, const std::string& text) {
  ChildProcess watcher;
  // A failing ASSERT leaves only this function, and the calling test goes on.
  ASSERT_TRUE(StartWatcher(watcher, inst));
  auto box = WaitForBox(inst, 1, Timing().patience);
  ASSERT_TRUE(box) << "no message shown";
  EXPECT_EQ(box->caption, "tarvelohelper");
  EXPECT_EQ(box->kind, "info");
  EXPECT_EQ(box->text, text);
  EXPECT_TRUE(watcher.Running()) << "ended before the message was confirmed";
  ASSERT_TRUE(ConfirmBox(watcher, "tarvelohelper", Timing().patience));
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
  // Counted again after the end, so a second message shown after the confirmation would be
  // noticed.
  EXPECT_EQ(Boxes(inst).size(), 1u);
}

}  // namespace tarvelo::test
