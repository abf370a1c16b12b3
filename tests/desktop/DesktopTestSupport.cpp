/*
 * Drives the test binary's one application: prepares it for a test, handles its messages for a
 * bounded time, or runs it under a watchdog timer. UseApplication comes first, since it
 * initialises the application once and resets it on each call. All timed waiting goes through
 * PumpUntil. BoxLog points an environment variable at a temporary file for as long as it lives.
 */
#include "DesktopTestSupport.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo::test {

void UseApplication() {
  static const bool initialised = [] {
    Application().Initialize();
    return true;
  }();
  (void)initialised;
  detail::ApplicationAccess::ResetForTests();
  Application().SetTitle(FromUtf8(kTestTitle));
}

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Application().ProcessMessages();
    if (cond()) return true;
    // Checked after the condition, so even a time-out of 0 handles messages and tests the
    // condition once.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

bool RunWithWatchdog(int timeoutMs) {
  bool fired = false;
  TTimer watchdog;
  watchdog.SetInterval(timeoutMs);
  watchdog.OnTimer = [&](TObject*) {
    fired = true;
    // Another box may follow the one just closed, so later ticks come after 100 ms.
    watchdog.SetInterval(100);
    CloseOpenBox();
    Application().Terminate();
  };
  watchdog.SetEnabled(true);
  Application().Run();
  return !fired;
}

BoxLog::BoxLog() : file_(std::filesystem::temp_directory_path() / "tarvelo-desktop-boxes.log") {
  std::filesystem::remove(file_);
  SetEnvVar("TARVELO_BOX_LOG", file_.string());
}

BoxLog::~BoxLog() {
  SetEnvVar("TARVELO_BOX_LOG", "");
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

std::vector<std::string> BoxLog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(file_, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tarvelo::test
