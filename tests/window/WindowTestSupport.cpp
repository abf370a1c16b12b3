/*
 * Pumps the application's messages by polling, so a test can wait for a condition or just let time
 * pass.
 */
#include "WindowTestSupport.h"

#include <chrono>
#include <thread>

#include "desktop/Application.h"
#include "desktop/Application_p.h"

namespace tarvelo::test {

void UseWindowApplication() {
  // The static's initialiser runs on the first call only; the reset and the title are applied on
  // every call.
  static const bool initialised = [] {
    Application().Initialize();
    return true;
  }();
  (void)initialised;
  detail::ApplicationAccess::ResetForTests();
  Application().SetTitle(u"Fenster-Test");
}

bool HandleMessagesUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Application().ProcessMessages();
    // Tested before the deadline, so even a timeout of 0 handles messages once and can still
    // succeed.
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void HandleMessagesFor(int ms) {
  HandleMessagesUntil([] { return false; }, ms);
}

}  // namespace tarvelo::test
