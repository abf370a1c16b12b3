/*
 * Starts a helper program through StartProgram and judges by the file started.txt in its working
 * folder, since the call neither waits nor reports a result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "system/ChildProcess.h"

namespace tarvelo::test {
namespace {

// The started program is not awaited, so its trace is looked for until it appears.
std::string WaitForLine(const std::filesystem::path& file) {
  // At most 200 looks 50 ms apart, about ten seconds. Text counts only once it ends in '\n', so a
  // half-written line is not taken.
  for (int i = 0; i < 200; ++i) {
    std::string text = ReadFile(file);
    if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

TEST(StartProgram, StartsTheProgramWithoutArgumentsInTheWorkingFolder) {
  TempDir dir;
  auto start = std::chrono::steady_clock::now();
  StartProgram(ChildProgram(), dir.dir());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "not awaited";

  std::string cwd = WaitForLine(dir.path() / "started.txt");
  ASSERT_FALSE(cwd.empty()) << "the program did not start, or got arguments";
  // equivalent compares the folders, not their spelling, so links in the path do not matter; the
  // u8string has the bytes read as UTF-8.
  EXPECT_TRUE(std::filesystem::equivalent(std::u8string(cwd.begin(), cwd.end()), dir.path()));
}

TEST(StartProgram, MissingProgramIsNotReported) {
  TempDir dir;
  StartProgram(dir.dir() + u"missing" TARVELO_EXE_SUFFIX, dir.dir());
  StartProgram(ChildProgram(), dir.dir() + u"missing-folder");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing-folder"));
}

}  // namespace
}  // namespace tarvelo::test
