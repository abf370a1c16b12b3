// Measures what RunAndWait adds to a child's own run time: start, the wait's granularity,
// clean-up. The children sleep for durations spread over the poll period (200 to 299 ms in steps
// that are no multiple of it), so that the figure is not that of one phase of the poll.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/ProgramMain.h"
#include "desktop/RunAndWait.h"
#include "system/SpecialFolders.h"

using namespace tarvelo;

namespace {

TCommandLine Child(int sleepMs) {
  return {{GetInstallDir() + u"tarvelo_test_child" TARVELO_EXE_SUFFIX, true, u""},
          {u"--sleep-ms", false, u""},
          {IntToStr(sleepMs), false, u""}};
}

}  // namespace

int ProgramMain(int /*argCount*/) {
  constexpr int kRuns = 40;
  Application().Initialize();
  if (RunAndWait(Child(200), SW_HIDE_MODE) != 0) {  // also warms the caches
    std::printf("RunAndWait failed: is tarvelo_test_child beside this program?\n");
    return 1;
  }
  std::vector<double> overheadMs;
  for (int i = 0; i < kRuns; ++i) {
    const int childMs = 200 + (i * 37) % 100;
    auto start = std::chrono::steady_clock::now();
    RunAndWait(Child(childMs), SW_HIDE_MODE);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    overheadMs.push_back(took.count() - childMs);
  }
  std::sort(overheadMs.begin(), overheadMs.end());
  const double median = (overheadMs[kRuns / 2 - 1] + overheadMs[kRuns / 2]) / 2;
  std::printf(
      "RunAndWait overhead: min %.1f median %.1f max %.1f ms over %d runs "
      "(children sleep 200 to 299 ms)\n",
      overheadMs.front(), median, overheadMs.back(), kRuns);
  std::fflush(stdout);
  return 0;
}
