/*
 * Saves the received arguments, then takes the exit code from a file that a test can place beside
 * the program.
 */
#include "Recorder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvelo::test {

int RecordArguments(const std::filesystem::path& self, const std::vector<std::string>& args) {
  const std::filesystem::path dir = self.parent_path();
  {
    std::ofstream out(dir / "arguments", std::ios::binary | std::ios::trunc);
    for (const std::string& a : args) out << a << '\0';
  }
  std::ifstream in(dir / "exit-code");
  std::stringstream code;
  code << in.rdbuf();
  // Empty text gives 0, which covers a missing file.
  return std::atoi(code.str().c_str());
}

}  // namespace tarvelo::test
