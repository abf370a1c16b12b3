#pragma once
// Running a program hidden and awaiting it while the application keeps handling its messages.
#include <cstdint>
#include <functional>
#include <system_error>

#include "core/CommandLine.h"
#include "system/ChildProcess.h"

namespace tarvelo {

struct TRunOptions {
  // Set in the child's environment over the inherited variables.
  TEnvironment environment;
  // Asked at every poll; once it answers true, the child and everything it started are ended.
  std::function<bool()> stopRequested;
  // Receives why the program could not be started (the result is then -1), when given.
  std::error_code* startFailure = nullptr;
};

// Starts the program hidden and waits for it: poll, then handle pending messages and sleep
// 50 ms. Returns the exit code, or -1 when the program could not be started. A child that did
// not exit normally, or was stopped, never yields 0. Nothing the child started outlives the call.
int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode, const TRunOptions& options = {});

}  // namespace tarvelo
