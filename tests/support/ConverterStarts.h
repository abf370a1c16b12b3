#pragma once
// The tests' stand-in converter, the recorder (tarvelo_test_recorder, built beside the suites):
// put in place of an installation's converter, it notes each start (pid, start time, working
// folder) in starts.log in the installation folder.
#include <filesystem>
#include <vector>

#include "Programs.h"

namespace tarvelo::test {

struct ConverterStart {
  long pid = 0;
  long long clock = 0;  // the recorder's start time (monotonic, platform units)
  std::filesystem::path workDir;
};

std::filesystem::path RecorderProgram();

// The starts noted so far, in order.
std::vector<ConverterStart> Starts(const Installation& inst);

}  // namespace tarvelo::test
