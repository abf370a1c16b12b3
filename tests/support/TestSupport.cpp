/*
 * Gives the suites folders that clean up after themselves, path conversion, and reading and
 * writing of whole files. A TempDir makes its folder on construction and removes it on
 * destruction, so it must outlive whatever uses the folder.
 */
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace tarvelo::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
  std::random_device rd;
  static std::atomic<int> counter{0};
  for (;;) {
    auto name = "tarvelo-test-" + std::to_string(rd()) + "-" + std::to_string(counter++);
    path_ = base / name;
    // False means that the name is taken, so another is tried; a missing base throws instead and
    // ends the loop.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::dir() const {
  auto s = ToU16(path_);
  auto sep = static_cast<char16_t>(std::filesystem::path::preferred_separator);
  if (s.empty() || s.back() != sep) s.push_back(sep);
  return s;
}

std::u16string ToU16(const std::filesystem::path& p) {
  return p.u16string();
}
std::filesystem::path ToPath(const std::u16string& s) {
  return std::filesystem::path(s);
}

void WriteFile(const std::filesystem::path& p, const std::string& content) {
  // Binary mode keeps line ends as given, on Windows too.
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << content;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tarvelo::test
