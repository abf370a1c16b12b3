#include "system/SpoolJobs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "system/ChildProcess.h"
#include "system/ClaimHold.h"
#include "system/DirEnum.h"
#include "system/FileSystem.h"
#include "system/ProgramNames.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

namespace {

// The jobs (and, alsoClaimed, the claims) directly in spoolDir other than except, counted up to
// enough.
size_t CountJobs(const std::u16string& spoolDir, bool alsoClaimed,
                 const std::vector<std::u16string>& except, size_t enough) {
  const std::u16string dir = IncludeTrailingPathDelimiter(spoolDir);
  size_t found = 0;
  // A folder that cannot be listed holds none.
  const std::error_code listed =
      EnumerateFolder(dir, [&](const std::u16string& name, bool isFolder) {
        if (found >= enough || isFolder) return;
        if (!spool::IsJobName(name) && !(alsoClaimed && spool::IsClaimedJobName(name))) return;
        if (std::find(except.begin(), except.end(), dir + name) == except.end()) ++found;
      });
  return listed ? 0 : found;
}

}  // namespace

bool JobsWaiting(const std::u16string& spoolDir, const std::vector<std::u16string>& except) {
  return CountJobs(spoolDir, false, except, 1) > 0;
}

size_t JobsWaitingCount(const std::u16string& spoolDir) {
  return CountJobs(spoolDir, false, {}, SIZE_MAX);
}

bool JobsOrClaimedJobsWaiting(const std::u16string& spoolDir) {
  return CountJobs(spoolDir, true, {}, 1) > 0;
}

std::optional<std::u16string> RenameToFreeName(
    const std::u16string& from, const std::function<std::u16string(unsigned attempt)>& nameFor) {
  std::u16string to;
  const bool done = spool::TryFreeNames(
      [&](unsigned attempt) {
        to = nameFor(attempt);
        if (!RenameFile(from, to)) return spool::NameTry::Done;
        // Taken only while the job is still there: a job gone is no reason to try further.
        return FileExists(to) && FileExists(from) ? spool::NameTry::Taken : spool::NameTry::Failed;
      },
      spool::kClaimNameAttempts);
  if (!done) return std::nullopt;
  return to;
}

void ReturnClaimedJobs(const std::u16string& spoolDir) {
  const std::u16string dir = IncludeTrailingPathDelimiter(spoolDir);
  std::vector<std::u16string> claimed;
  // A folder that cannot be listed has nothing to give back.
  static_cast<void>(EnumerateFolder(dir, [&](const std::u16string& name, bool isFolder) {
    if (!isFolder && spool::IsClaimedJobName(name)) claimed.push_back(name);
  }));
  for (const std::u16string& name : claimed) {
    // Claims that a converter still holds are being converted.
    if (IsClaimHeld(dir + name)) continue;
    // One that cannot be given back now stays claimed for the next holder of the turn.
    RenameToFreeName(dir + name,
                     [&](unsigned attempt) { return spool::ReturnedName(dir + name, attempt); });
  }
}

std::optional<TClaim> ClaimFirstJob(const std::vector<std::u16string>& jobs, TClaimHold& hold) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::optional<std::u16string> claimed = RenameToFreeName(
        jobs[i], [&](unsigned attempt) { return spool::ClaimedName(jobs[i], attempt); });
    if (!claimed) continue;
    if (hold.Hold(*claimed)) {
      // Where even that fails, the next holder of the turn gives it back and it is tried again.
      static_cast<void>(RenameFile(*claimed, spool::DiscardedName(*claimed)));
      continue;
    }
    return TClaim{i, *claimed};
  }
  return std::nullopt;
}

std::error_code DisposeOfClaim(TClaimHold& hold, const std::u16string& claimed) {
  return hold.Dispose(claimed, spool::DiscardedName(claimed));
}

void LaunchConverter(const std::u16string& installDir) {
  const std::u16string logDir = GetLogDir();
  StartProgram(installDir + ConverterProgramName(), installDir,
               logDir.empty() ? logDir : IncludeTrailingPathDelimiter(logDir) + u"converter.log");
}

}  // namespace tarvelo
