#pragma once
// Helpers shared by the suites: temporary folders and small file operations on real files.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvelo::test {

#ifndef _WIN32
// Sets or clears an environment variable for one test and restores it afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
#endif

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  // Below base instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the programs see it: UTF-16, ending in the platform separator.
  std::u16string dir() const;

 private:
  std::filesystem::path path_;
};

std::u16string ToU16(const std::filesystem::path& p);
std::filesystem::path ToPath(const std::u16string& s);
void WriteFile(const std::filesystem::path& p, const std::string& content);
std::string ReadFile(const std::filesystem::path& p);

// Waiting without handling messages (a test's own window messages wait meanwhile; the desktop
// tests wait with HandleMessagesUntil instead).
void SleepMs(int ms);
// Polls cond every 20 ms until it holds or the time-out passes; true when it held.
template <class Cond>
bool PollUntil(Cond cond, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    SleepMs(20);
  }
}

}  // namespace tarvelo::test
