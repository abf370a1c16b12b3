/*
 * Drives the application from the test's own thread. Waiting is a loop of message handling,
 * condition check and short sleep, while RunWithWatchdog runs the real main loop and relies on a
 * timer to get out of it. UseApplication comes first, since it initialises the application the
 * others use. EnvLog ties a log file to an environment variable for its own lifetime.
 */
#include "DesktopTestSupport.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

#ifdef _WIN32
#include "Win32Box.h"
#else
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#endif

#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Timer.h"

namespace tarvelo::test {

void UseApplication() {
  // The static makes Initialize run on the first call only; the reset and the title below are
  // repeated for each test.
  static const bool initialised = [] {
    Application().Initialize();
    return true;
  }();
  (void)initialised;
  detail::ApplicationAccess::ResetForTests();
  Application().SetTitle(FromUtf8(kTestTitle));
}

bool HandleMessagesUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Application().ProcessMessages();
    // Checked before the deadline, so even a timeout of 0 handles messages once and tests the
    // condition once.
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void HandleMessagesFor(int ms) {
  HandleMessagesUntil([] { return false; }, ms);
}

bool RunWithWatchdog(int timeoutMs) {
  bool fired = false;
  TTimer watchdog;
  watchdog.SetInterval(timeoutMs);
  watchdog.OnTimer = [&](TObject*) {
    fired = true;
    // Later ticks come every 100 ms, so that a box still open after the first attempt gets
    // confirmed too.
    watchdog.SetInterval(100);
    CloseOpenBox();
    Application().Terminate();
  };
  watchdog.SetEnabled(true);
  Application().Run();
  return !fired;
}

namespace {

void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace

// dir_ is declared before file_, so the folder is there when the path is built from it.
EnvLog::EnvLog(std::string variable)
    : variable_(std::move(variable)), file_(dir_.path() / "test.log") {
  SetEnv(variable_, file_.string());
}

EnvLog::~EnvLog() {
  SetEnv(variable_, "");
}

std::vector<std::string> EnvLog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(file_, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void EnvLog::Clear() {
  std::error_code ec;
  // With the error code a log that was never written does not throw.
  std::filesystem::remove(file_, ec);
}

bool CloseOpenBox() {
#ifdef _WIN32
  HWND box = FindBox({GetCurrentThreadId(), 0, L""});
  if (!box) return false;
  PressOk(box);
#else
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || box->buttons().isEmpty()) return false;
  box->buttons().front()->click();
#endif
  return true;
}

}  // namespace tarvelo::test
