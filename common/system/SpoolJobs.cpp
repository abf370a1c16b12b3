#include "system/SpoolJobs.h"

#include "core/Paths.h"
#include "core/Text.h"
#include "system/ChildProcess.h"
#include "system/DirEnum.h"
#include "system/ProgramNames.h"

namespace tarvelo {

bool JobsWaiting(const std::u16string& spoolDir) {
  static constexpr std::u16string_view kJobExtension = u".ps";
  bool found = false;
  EnumerateFolder(IncludeTrailingPathDelimiter(spoolDir),
                  [&](const std::u16string& name, bool isFolder) {
                    if (found || isFolder) return;
                    found = LowerCase(name).ends_with(kJobExtension);
                  });
  return found;
}

void LaunchConverter(const std::u16string& installDir) {
  StartProgram(installDir + ConverterProgramName(), installDir);
}

}  // namespace tarvelo
