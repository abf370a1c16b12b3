#pragma once
// What both programs do about print jobs that wait in the spool folder: look for them, give back
// jobs that a converter claimed but never finished, and start a converter to take one.
#include <string>

namespace tarvelo {

// True when a file matching "*.ps" (in any case) lies directly in spoolDir, that is a job that no
// converter has claimed yet. A missing or unreadable folder holds none.
bool JobsWaiting(const std::u16string& spoolDir);

// The same, counting claimed jobs (".tmp") too: a converter that ended before its job was done
// left it claimed, and the next holder of the converters' turn gives it back.
bool JobsOrClaimedJobsWaiting(const std::u16string& spoolDir);

// Renames every ".tmp" file directly in spoolDir that no converter holds back to ".ps", never
// replacing a file (a taken name gets another, spool::ReturnedName). Only for the holder of the
// converters' turn: no other converter can claim meanwhile.
void ReturnClaimedJobs(const std::u16string& spoolDir);

// Starts one converter from the installation folder, with that folder as working folder, not
// awaited; a failed start is not reported.
void LaunchConverter(const std::u16string& installDir);

}  // namespace tarvelo
