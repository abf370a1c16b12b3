/*
 * Gives the watcher tests their Linux waits, shorter than the Windows ones except the equal
 * fourth.
 */
#include "WatcherHarness.h"

namespace tarvelo::test {

const WatcherTiming& Timing() {
  using std::chrono::milliseconds;
  // Matched by position, so the order matters.
  static const WatcherTiming t{milliseconds(300), milliseconds(1000), milliseconds(1500),
                               milliseconds(30000), milliseconds(500)};
  return t;
}

}  // namespace tarvelo::test
