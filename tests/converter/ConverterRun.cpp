#include "ConverterRun.h"

#include "ConverterStarts.h"

#include "core/Text.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

bool StartConverter(ChildProcess& child, const Installation& inst) {
  return child.Start(inst.converter(), {}, inst.env(), inst.dir());
}

fs::path ConverterBesideTheRecorder(const Installation& inst) {
  const fs::path copy =
      inst.dir() / ("converter-under-test" + inst.converter().extension().string());
  // Moved rather than copied and removed: Windows refuses to remove a program that runs, and the
  // installation's converter is a link to the build's, which other tests may be running.
  fs::rename(inst.converter(), copy);
  fs::copy_file(RecorderProgram(), inst.converter());
  return copy;
}

std::vector<fs::path> RecordedStarts(const Installation& inst) {
  std::vector<fs::path> dirs;
  for (const ConverterStart& start : Starts(inst)) dirs.push_back(start.workDir);
  return dirs;
}

void MakeSpoolFolder(const Installation& inst) {
  fs::create_directories(inst.spoolDir());
  fs::permissions(inst.spoolDir(), fs::perms::owner_all, fs::perm_options::replace);
}

void PutJobs(const Installation& inst, const std::vector<std::string>& names) {
  MakeSpoolFolder(inst);
  for (const auto& name : names) {
    WriteFile(inst.spoolDir() / name, "%!PS\n/Helvetica findfont 12 scalefont setfont\nshowpage\n");
  }
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace tarvelo::test
