#pragma once
// Running a program hidden and awaiting it while the application keeps handling its messages.
#include <cstdint>

#include "core/CommandLine.h"

namespace tarvelo {

// Starts the program hidden and waits for it: poll, then handle pending messages and sleep
// 50 ms. Returns the exit code, or -1 when the program could not be started. A child that did
// not exit normally never yields 0.
int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode);

}  // namespace tarvelo
