#pragma once
// Starting other programs: a hidden child that the caller polls for its end, and a detached
// start that nobody awaits. Backends: ChildProcess_win.cpp, ChildProcess_linux.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/CommandLine.h"

namespace tarvelo {

// The result of a child that was started but whose end or exit code could not be read. Callers
// take 0 as success, so this is never 0.
inline constexpr int32_t kWaitFailed = -1;

class TChildProcess {
 public:
  TChildProcess();
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts the program hidden (no window, no inherited streams or descriptors). False when it
  // could not be started.
  bool Start(const TCommandLine& cmd, uint16_t showMode);
  // The exit code once the child has ended, the same at every later call (kWaitFailed when that
  // cannot be told or no child was started; a child that did not exit normally never yields 0),
  // nothing while it still runs. Looks at this child only, never at other children.
  std::optional<int32_t> Poll();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts a program with no arguments in the given working folder, not awaited, result not
// reported (the watcher's start of the converter). No zombie is left behind.
void StartProgram(const std::u16string& program, const std::u16string& workDir);

}  // namespace tarvelo
