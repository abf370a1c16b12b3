/*
 * Writes the two records afresh on each run, closing each file at the end of its block, and only
 * then reads the exit code to return.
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
  {
    std::ofstream out(dir / "environment", std::ios::binary | std::ios::trunc);
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
      const char* value = std::getenv(name);
      std::error_code ec;
      // The error_code form gives false for a path that cannot be checked; an unset variable gives
      // "TMP= 0", like an empty one.
      const bool folder = value && std::filesystem::is_directory(value, ec);
      out << name << '=' << (value ? value : "") << ' ' << (folder ? 1 : 0) << '\n';
    }
  }
  std::ifstream in(dir / "exit-code");
  std::stringstream code;
  code << in.rdbuf();
  return std::atoi(code.str().c_str());
}

}  // namespace tarvelo::test
