/*
 * Carries out the options a test passes and returns the exit code for the platform's main to end
 * with. The files are written and closed before the sleep, so a test can read them while the child
 * still runs.
 */
#include "Child.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarvelo::test {

namespace {

std::filesystem::path Utf8Path(const std::string& s) {
  // From char8_t the path takes the bytes as UTF-8; from a plain string Windows would use its own
  // code page.
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << '\n';
}

}  // namespace

int RunChild(const std::vector<std::string>& args) {
  if (args.empty()) {
    auto cwd = std::filesystem::current_path();
    auto u8 = cwd.u8string();
    WriteLines(cwd / "started.txt", {std::string(u8.begin(), u8.end())});
    return 0;
  }
  // Taken before any file of ours is opened, so that it shows only what the child inherited.
  std::vector<std::string> report = StartStateReport();
  int exitCode = 0;
  int sleepMs = 0;
  // Each argument is tried as an option with its successor as value: in "--sleep-ms 200 --exit 5",
  // i = 0 sets 200, i = 1 matches nothing and i = 2 sets 5. An option in last place has no value
  // and is ignored.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string& opt = args[i];
    const std::string& value = args[i + 1];
    if (opt == "--record") WriteLines(Utf8Path(value), args);
    if (opt == "--report") WriteLines(Utf8Path(value), report);
    if (opt == "--sleep-ms") sleepMs = std::atoi(value.c_str());
    if (opt == "--exit") exitCode = std::atoi(value.c_str());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  return exitCode;
}

}  // namespace tarvelo::test
