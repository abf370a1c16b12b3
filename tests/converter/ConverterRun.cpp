#include "ConverterRun.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

bool StartConverter(ChildProcess& child, const Installation& inst) {
  return child.Start(inst.converter(), {}, inst.env(), inst.dir());
}

void PutJobs(const Installation& inst, const std::vector<std::string>& names) {
  fs::create_directories(inst.spoolDir());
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
