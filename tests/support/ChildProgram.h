#pragma once
// What the runner tests share: the child program beside the suite, and a real timer that counts
// how often the application handled its events.
#include <string>

#include "DesktopTestSupport.h"
#include "desktop/Application.h"
#include "desktop/RunAndWait.h"
#include "desktop/Timer.h"
#include "system/ChildProcess.h"

namespace tarvelo::test {

std::u16string ChildProgram();

// The child, quoted as the converter quotes its programs, followed by plain arguments.
TCommandLine ChildCommand(std::initializer_list<std::u16string> args);

// Characters that a path may hold on this platform and that a shell or a command-line parser
// would take apart: blanks, "%", umlauts, and on Linux double quotes, "$", "*" and a backslash.
std::u16string AwkwardName();

class TickCounter {
 public:
  explicit TickCounter(int intervalMs);
  int Ticks() const { return ticks_; }
  TTimer& Timer() { return timer_; }

 private:
  TTimer timer_;
  int ticks_ = 0;
};

}  // namespace tarvelo::test
