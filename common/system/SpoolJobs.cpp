/*
 * Looks through the spool folder by file name and hands work to a converter. The two queries share
 * one scan and differ only in whether claimed names count. ReturnClaimedJobs turns claimed names
 * back into waiting ones, so that JobsWaiting sees them again.
 */
#include "system/SpoolJobs.h"

#include <vector>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "system/ChildProcess.h"
#include "system/DirEnum.h"
#include "system/FileSystem.h"
#include "system/ProgramNames.h"

namespace tarvelo {

namespace {

bool AnyFileEndingIn(const std::u16string& spoolDir, bool alsoClaimed) {
  bool found = false;
  EnumerateFolder(
      IncludeTrailingPathDelimiter(spoolDir), [&](const std::u16string& name, bool isFolder) {
        // The scan has no early stop, so entries after a match are just passed over.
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
  // Names are gathered first, so that no rename changes the folder while it is being read.
  std::vector<std::u16string> claimed;
  EnumerateFolder(dir, [&](const std::u16string& name, bool isFolder) {
    if (!isFolder && spool::IsClaimedJobName(name)) claimed.push_back(name);
  });
  for (const std::u16string& name : claimed)
    RenameFile(dir + name, dir + spool::ReturnedName(name));
}

void LaunchConverter(const std::u16string& installDir) {
  StartProgram(installDir + ConverterProgramName(), installDir);
}

}  // namespace tarvelo
