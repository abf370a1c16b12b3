/*
 * Starts a child process, then alternates between polling it and handling the application's
 * messages until an exit code arrives.
 */
#include "desktop/RunAndWait.h"

#include <chrono>
#include <thread>

#include "desktop/Application.h"
#include "system/ChildProcess.h"

namespace tarvelo {

int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode) {
  TChildProcess child;
  if (!child.Start(cmd, showMode)) return -1;
  for (;;) {
    // Tests whether a code is present, not its value, so exit code 0 also ends the loop.
    if (std::optional<int32_t> code = child.Poll()) return *code;
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tarvelo
