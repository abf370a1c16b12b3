/*
 * Gives the same tests their longer Windows waits.
 */
#include "WatcherHarness.h"

namespace tarvelo::test {

const WatcherTiming& Timing() {
  using std::chrono::milliseconds;
  // Built once, on the first call; static, so the returned reference outlives it.
  static const WatcherTiming t{milliseconds(1000), milliseconds(3000), milliseconds(3000),
                               milliseconds(30000), milliseconds(3000)};
  return t;
}

}  // namespace tarvelo::test
