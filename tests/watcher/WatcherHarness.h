#pragma once
// Driving the real watcher in a temporary installation whose converter is replaced by the
// recorder, a stand-in that logs each start (pid, start time, working folder) to starts.log.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConverterStarts.h"
#include "Programs.h"

namespace tarvelo::test {

// How long to wait on this platform: Wine starts processes and delivers change notifications far
// more slowly than Linux does.
struct WatcherTiming {
  std::chrono::milliseconds probeInterval;  // between probe writes while waiting for the watches
  std::chrono::milliseconds quiet;          // no further start for this long: starts have settled
  std::chrono::milliseconds nothing;        // fixed wait before asserting that nothing happened
  std::chrono::milliseconds patience;       // upper bound for anything expected to happen
  std::chrono::milliseconds oneStart;       // bound for one job's close-to-start delay (median)
};
const WatcherTiming& Timing();

// Puts program in place of target (retrying while a running copy of target holds it).
void ReplaceProgram(const std::filesystem::path& program, const std::filesystem::path& target);
void UseRecorder(const Installation& inst);

size_t StartCount(const Installation& inst);
bool WaitForStarts(const Installation& inst, size_t atLeast);
// Waits until no start has been added for Timing().quiet and returns the count.
size_t SettledStartCount(const Installation& inst);

// The real converter behind the recorder: when a program of this name lies in the installation,
// the recorder runs it after noting its start, so that every start of a real converter is counted.
std::filesystem::path RecordedConverter(const Installation& inst);
// Puts the recorder in place of the installation's converter, with the real converter behind it.
void UseRecorderBeforeTheRealConverter(const Installation& inst);

// Kills every process now running the installation's converter or the recorder; returns how
// many. (ConverterProcesses_linux.cpp / ConverterProcesses_win.cpp)
size_t KillConverters(const Installation& inst);
// The process ids of the installation's converters (and recorders) running now.
std::vector<long> ConverterPids(const Installation& inst);
// Ends every converter a test caused, also those that wait in a dialog or are still starting:
// the shutdown signal (which ends the watcher too), then kills until no converter has run or
// started for Timing().quiet.
void EndConverters(const Installation& inst);

// Starts the watcher from a folder outside the installation, so that a converter's working folder
// can only come from the watcher.
bool StartWatcher(ChildProcess& watcher, const Installation& inst,
                  const std::vector<std::u16string>& args = {});
bool StartWatcher(ChildProcess& watcher, const Installation& inst,
                  const std::vector<std::u16string>& args, const Env& env);

// Writes (creates or rewrites, then closes) a file directly in the spool folder.
void WriteSpoolFile(const Installation& inst, const std::string& name,
                    const std::string& content = "x");

// The watcher arms both watches while it starts up, before it can handle any event: so the first
// converter start that a probe write causes (counted from the call) shows that both are armed.
// Writes probe.txt into spoolDir until then; returns the settled count of starts of inst's
// converter, or nothing.
std::optional<size_t> WaitUntilWatching(const Installation& inst);
std::optional<size_t> WaitUntilWatching(const Installation& inst,
                                        const std::filesystem::path& spoolDir);

// The folders that the program with this process id, started with inst.env(), has watched so far,
// in the order it armed the watches.
std::vector<std::filesystem::path> ArmedWatches(const Installation& inst, long pid);
// A watcher just started with inst.env() arms its spool watch and then its shutdown watch while it
// starts up, before it handles any event: waits until it reports both armed (no probe writes, so
// nothing to let settle) and returns the count of inst's starts then (settled only when jobs
// waited in the spool folder, which its first look hands to a converter), or nothing.
std::optional<size_t> WaitUntilWatching(const ChildProcess& watcher, const Installation& inst);
// A watcher waiting for its spool folder: it has armed its watch on a level above the folder and
// then its shutdown watch, and shows nothing more until the folder comes. False when it has not
// within the patience.
bool WaitUntilAwaitingFolder(const ChildProcess& watcher, const Installation& inst);

// A second installation of owner's namespace (its own converter and starts.log). Started with
// owner.env(), its watcher also shares owner's spool folder and guard.
void ShareNamespace(Installation& other, const Installation& owner);

inline constexpr char kSpoolFolderError[] =
    "korbhelper.exe: Das Spoolvane-PS-Verzeichnis existiert nicht.";

// Starts the watcher and expects it to show text in a box captioned with its title, to keep
// running until the box is confirmed, then to end with 0.
void ExpectReportAndEnd(const Installation& inst, const std::string& text);

}  // namespace tarvelo::test
