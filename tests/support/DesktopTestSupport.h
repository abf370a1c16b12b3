#pragma once
// Helpers of the tests that run the desktop layer (the desktop and window suites): the one
// application of the test binary, waiting while the application handles its messages, and the
// message boxes the layer shows. Real input from a user's hand is in UserInput.h.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace tarvelo::test {

inline constexpr char kTestTitle[] = "Desktop-Test";

// Initialises the application once per binary and makes it runnable again for this test.
void UseApplication();

// Waits while the application handles its messages (timers, watches, windows), until cond holds
// or timeoutMs passes; true when cond held. (PollUntil waits without handling them.)
bool HandleMessagesUntil(const std::function<bool()>& cond, int timeoutMs);
void HandleMessagesFor(int ms);

// Runs the application; a watchdog confirms stray boxes and ends the run after timeoutMs.
// True when the run ended by itself.
bool RunWithWatchdog(int timeoutMs = 15000);

// A log that the desktop layer writes where an environment variable names it (the boxes it shows,
// the files and folders it hands to the desktop): a file of its own in a fresh temporary folder,
// so that test processes running side by side never write into each other's log. The variable
// names it while this object lives. Read as lines.
class EnvLog {
 public:
  explicit EnvLog(std::string variable);
  ~EnvLog();
  EnvLog(const EnvLog&) = delete;
  EnvLog& operator=(const EnvLog&) = delete;

  std::vector<std::string> Lines() const;
  void Clear();

 private:
  std::string variable_;
  TempDir dir_;
  std::filesystem::path file_;
};

// The box log of this test (TARVELO_BOX_LOG).
class BoxLog : public EnvLog {
 public:
  BoxLog() : EnvLog("TARVELO_BOX_LOG") {}
};

// Confirms the message box that is open in this thread, as a user's OK would. False when none is.
bool CloseOpenBox();

}  // namespace tarvelo::test
