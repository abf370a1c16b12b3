#pragma once
// Helpers of the desktop-layer tests: the one application of the test binary, message pumping,
// and the message boxes the layer shows.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::test {

inline constexpr char kTestTitle[] = "Desktop-Test";

// Initialises the application once per binary and makes it runnable again for this test.
void UseApplication();

// Handles messages until cond holds or timeoutMs passes; true when cond held.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs);
void PumpFor(int ms);

// Runs the application; a watchdog confirms stray boxes and ends the run after timeoutMs.
// True when the run ended by itself.
bool RunWithWatchdog(int timeoutMs = 15000);

// The box log of this process (TARVELO_BOX_LOG): a fresh file for each test, read as lines.
class BoxLog {
 public:
  BoxLog();
  ~BoxLog();
  std::vector<std::string> Lines() const;

 private:
  std::filesystem::path file_;
};

// Platform parts.
void SetEnvVar(const char* name, const std::string& value);
// Confirms the message box that is open in this thread, as a user's OK would. False when none is.
bool CloseOpenBox();

}  // namespace tarvelo::test
