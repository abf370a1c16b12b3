#pragma once
// Starting other programs: a hidden child that the caller polls for its end, and a detached
// start that nobody awaits. Backends: ChildProcess_win.cpp, ChildProcess_linux.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/CommandLine.h"

namespace tarvelo {

// The result of a child that was started but whose end or exit code could not be read. Callers
// take 0 as success, so this is never 0.
inline constexpr int32_t kWaitFailed = -1;

// Variables set in a child's environment over (or beside) the ones it inherits.
using TEnvironment = std::vector<std::pair<std::u16string, std::u16string>>;

// A child program together with everything it starts: Windows a job object, Linux a process
// group of its own. None of it outlives this object, nor this process: a job object dies with its
// last handle, and on Linux a small reaper ends the group when this process ends by any means.
class TChildProcess {
 public:
  TChildProcess();
  // Ends whatever of the child still runs.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts the program hidden (no window, no inherited streams or descriptors); the system's
  // error when it could not be started.
  [[nodiscard]] std::error_code Start(const TCommandLine& cmd, uint16_t showMode,
                                      const TEnvironment& environment = {});
  // The exit code once the child has ended, the same at every later call (kWaitFailed when that
  // cannot be told or no child was started; a child that did not exit normally never yields 0),
  // nothing while it still runs. Looks at this child only, never at other children.
  std::optional<int32_t> Poll();
  // Ends the child and everything it started, at once; Poll then yields a result that is not 0.
  void Stop();
  // Waits until the child ends, at most for the given time; returns at once when it has ended (or
  // none was started), so that a caller's pause between polls never outlasts the child.
  void AwaitEnd(int milliseconds);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts a program with no arguments in the given working folder, not awaited (the watcher's start
// of the converter). No zombie is left behind. With a log file (Linux), the program's output goes
// there, and a line says so when it could not start or ended with a failure.
void StartProgram(const std::u16string& program, const std::u16string& workDir,
                  const std::u16string& logFile = u"");

}  // namespace tarvelo
