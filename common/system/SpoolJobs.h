#pragma once
// What both programs do about print jobs that wait in the spool folder: look for them, and start
// a converter to take one.
#include <string>

namespace tarvelo {

// True when a file matching "*.ps" (in any case) lies directly in spoolDir, that is a job that no
// converter has claimed yet. A missing or unreadable folder holds none.
bool JobsWaiting(const std::u16string& spoolDir);

// Starts one converter from the installation folder, with that folder as working folder, not
// awaited; a failed start is not reported.
void LaunchConverter(const std::u16string& installDir);

}  // namespace tarvelo
