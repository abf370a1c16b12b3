#include "system/SpoolJobs.h"

#include <vector>

#include "core/Paths.h"
#include "core/Text.h"
#include "system/ChildProcess.h"
#include "system/DirEnum.h"
#include "system/FileSystem.h"
#include "system/ProgramNames.h"

namespace tarvelo {

namespace {

constexpr std::u16string_view kJobExtension = u".ps";
constexpr std::u16string_view kClaimedExtension = u".tmp";

bool EndsWithInAnyCase(const std::u16string& name, std::u16string_view extension) {
  return LowerCase(name).ends_with(extension);
}

bool AnyFileEndingIn(const std::u16string& spoolDir, bool alsoClaimed) {
  bool found = false;
  EnumerateFolder(IncludeTrailingPathDelimiter(spoolDir),
                  [&](const std::u16string& name, bool isFolder) {
                    if (found || isFolder) return;
                    found = EndsWithInAnyCase(name, kJobExtension) ||
                            (alsoClaimed && EndsWithInAnyCase(name, kClaimedExtension));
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
    if (!isFolder && EndsWithInAnyCase(name, kClaimedExtension)) claimed.push_back(name);
  });
  for (const std::u16string& name : claimed) {
    const std::u16string base = name.substr(0, name.size() - kClaimedExtension.size());
    RenameFile(dir + name, dir + base + std::u16string(kJobExtension));
  }
}

void LaunchConverter(const std::u16string& installDir) {
  StartProgram(installDir + ConverterProgramName(), installDir);
}

}  // namespace tarvelo
