/*
 * Locates the recorder program and parses its starts.log into ConverterStart records, one per
 * line.
 */
#include "ConverterStarts.h"

#include <sstream>
#include <string>

#include "TestSupport.h"
#include "core/Text.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {

namespace fs = std::filesystem;

fs::path RecorderProgram() {
  return ToPath(GetInstallDir() + u"tarvelo_test_recorder" TARVELO_EXE_SUFFIX);
}

std::vector<ConverterStart> Starts(const Installation& inst) {
  std::vector<ConverterStart> starts;
  std::istringstream lines(ReadFile(inst.dir() / "starts.log"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ConverterStart s;
    std::string cwd;
    fields >> s.pid >> s.clock;
    // Skips the one separator after the clock; the folder then runs to the end of the line and may
    // contain blanks.
    fields.get();
    std::getline(fields, cwd);
    if (!cwd.empty() && cwd.back() == '\r') cwd.pop_back();
    // Through char8_t the path takes the bytes as UTF-8 on every platform.
    s.workDir = fs::path(std::u8string(cwd.begin(), cwd.end()));
    starts.push_back(s);
  }
  return starts;
}

}  // namespace tarvelo::test
