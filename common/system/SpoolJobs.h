#pragma once
// What both programs do about print jobs in the spool folder, the claim's home: look for them,
// claim one and hold it, dispose of it when done, give back jobs that a converter claimed but
// never finished, and start a converter to take one. What counts as a job is spool::IsJobName.
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "system/ClaimHold.h"

namespace tarvelo {

// True when a job that no converter has claimed yet lies directly in spoolDir, other than the
// ones in except (full paths). A missing or unreadable folder holds none.
bool JobsWaiting(const std::u16string& spoolDir, const std::vector<std::u16string>& except = {});
// How many such jobs lie there.
size_t JobsWaitingCount(const std::u16string& spoolDir);

// The same, counting claimed jobs (".tmp") too: a converter that ended before its job was done
// left it claimed, and the next holder of the converters' turn gives it back.
bool JobsOrClaimedJobsWaiting(const std::u16string& spoolDir);

// Renames every ".tmp" file directly in spoolDir that no converter holds back to ".ps", never
// replacing a file (a taken name gets another, spool::ReturnedName). Only for the holder of the
// converters' turn: no other converter can claim meanwhile.
void ReturnClaimedJobs(const std::u16string& spoolDir);

// Renames from to the first name nameFor(attempt) gives that is free (a rename never replaces a
// file; only a taken name is worth another try, at most spool::kClaimNameAttempts); the name it
// got, nothing when it could not be renamed.
std::optional<std::u16string> RenameToFreeName(
    const std::u16string& from, const std::function<std::u16string(unsigned attempt)>& nameFor);

struct TClaim {
  size_t index;         // of the job in the list
  std::u16string path;  // its claimed (".tmp") name
};

// Claims the first of jobs (full paths, in their order) that this converter can rename to a
// claimed name (one that fails was taken by another converter, or is gone: the next is tried) and
// hold with hold. A claim that cannot be held (a link, a special file) would be given back by
// the next holder of the turn and claimed again, for ever: it goes aside once, under a name
// nothing lists. Only for the holder of the converters' turn.
std::optional<TClaim> ClaimFirstJob(const std::vector<std::u16string>& jobs, TClaimHold& hold);

// The job is done with: deleted, else put aside under a name nothing lists
// (spool::DiscardedName), and the hold let go; the deletion's error when it is still there.
[[nodiscard]] std::error_code DisposeOfClaim(TClaimHold& hold, const std::u16string& claimed);

// Starts one converter from the installation folder, with that folder as working folder, not
// awaited; a failed start is not reported.
void LaunchConverter(const std::u16string& installDir);

}  // namespace tarvelo
