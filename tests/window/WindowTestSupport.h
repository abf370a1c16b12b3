#pragma once
// Helpers of the window tests: the one application of the test binary and message pumping.
#include <functional>

namespace tarvelo::test {

// Initialises the application once per binary and makes it runnable again for this test.
void UseWindowApplication();

// Handles messages until cond holds or timeoutMs passes; true when cond held.
bool HandleMessagesUntil(const std::function<bool()>& cond, int timeoutMs);
void HandleMessagesFor(int ms);

}  // namespace tarvelo::test
