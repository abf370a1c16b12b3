#include "system/SpoolJobs.h"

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

bool AnyFileEndingIn(const std::u16string& spoolDir, bool alsoClaimed) {
  bool found = false;
  EnumerateFolder(
      IncludeTrailingPathDelimiter(spoolDir), [&](const std::u16string& name, bool isFolder) {
        if (found || isFolder) return;
        found = spool::IsJobName(name) || (alsoClaimed && spool::IsClaimedJobName(name));
      });
  return found;
}

}  // namespace

bool JobsWaiting(const std::u16string& spoolDir) {
  return AnyFileEndingIn(spoolDir, false);
}

bool JobsOrClaimedJobsWaiting(const std::u16string& spoolDir) {
  return AnyFileEndingIn(spoolDir, true);
}

void ReturnClaimedJobs(const std::u16string& spoolDir) {
  const std::u16string dir = IncludeTrailingPathDelimiter(spoolDir);
  std::vector<std::u16string> claimed;
  EnumerateFolder(dir, [&](const std::u16string& name, bool isFolder) {
    if (!isFolder && spool::IsClaimedJobName(name)) claimed.push_back(name);
  });
  for (const std::u16string& name : claimed) {
    // Claims that a converter still holds are being converted.
    if (IsClaimHeld(dir + name)) continue;
    // Only a taken name is worth another try.
    spool::TryFreeNames(
        [&](unsigned attempt) {
          const std::u16string back = spool::ReturnedName(dir + name, attempt);
          if (RenameFile(dir + name, back)) return spool::NameTry::Done;
          return FileExists(back) ? spool::NameTry::Taken : spool::NameTry::Failed;
        },
        spool::kClaimNameAttempts);
  }
}

void LaunchConverter(const std::u16string& installDir) {
  const std::u16string logDir = GetLogDir();
  StartProgram(installDir + ConverterProgramName(), installDir,
               logDir.empty() ? logDir : IncludeTrailingPathDelimiter(logDir) + u"converter.log");
}

}  // namespace tarvelo
