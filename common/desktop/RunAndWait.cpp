#include "desktop/RunAndWait.h"

#include "desktop/Application.h"

namespace tarvelo {

int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode, const TRunOptions& options) {
  TChildProcess child;
  if (const std::error_code failed = child.Start(cmd, showMode, options.environment)) {
    if (options.startFailure) *options.startFailure = failed;
    return -1;
  }
  bool stopped = false;
  for (;;) {
    if (std::optional<int32_t> code = child.Poll()) return stopped && *code == 0 ? -1 : *code;
    Application().ProcessMessages();
    if (!stopped && options.stopRequested && options.stopRequested()) {
      stopped = true;
      child.Stop();
      continue;  // its end is looked at without a pause
    }
    // The poll's pause, cut short when the child ends.
    child.AwaitEnd(50);
  }
}

}  // namespace tarvelo
