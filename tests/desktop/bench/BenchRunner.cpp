// Measures what RunAndWait adds to a child's own run time: start, polling granularity, clean-up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "desktop/Application.h"
#include "desktop/ProgramMain.h"
#include "desktop/RunAndWait.h"
#include "system/SpecialFolders.h"

using namespace tarvelo;

int ProgramMain(int /*argCount*/) {
  constexpr int kRuns = 20;
  // Must equal the number passed to the child in cmd, since it is subtracted from each measured
  // time to leave the overhead.
  constexpr int kChildMs = 300;
  Application().Initialize();
  TCommandLine cmd = {{GetInstallDir() + u"tarvelo_test_child" TARVELO_EXE_SUFFIX, true, u""},
                      {u"--sleep-ms", false, u""},
                      {u"300", false, u""}};
  // This run is not measured. It is also the only one whose result is checked, so a child that
  // cannot be started ends the benchmark here.
  if (RunAndWait(cmd, SW_HIDE_MODE) != 0) {  // also warms the caches
    std::printf("RunAndWait failed: is tarvelo_test_child beside this program?\n");
    return 1;
  }
  std::vector<double> overheadMs;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    RunAndWait(cmd, SW_HIDE_MODE);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    overheadMs.push_back(took.count() - kChildMs);
  }
  std::sort(overheadMs.begin(), overheadMs.end());
  // With an even kRuns the median is the mean of the two middle values, here the sorted elements 9
  // and 10; an odd count would need the single middle one.
  double median = (overheadMs[kRuns / 2 - 1] + overheadMs[kRuns / 2]) / 2;
  std::printf("RunAndWait overhead: median %.1f ms over %d runs (child sleeps %d ms)\n", median,
              kRuns, kChildMs);
  std::fflush(stdout);
  return 0;
}
