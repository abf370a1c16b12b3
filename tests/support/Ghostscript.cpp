#include "Ghostscript.h"

#include <sstream>

#include "ProgramsPlatform.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

std::optional<std::string> PdfText(const fs::path& pdf) {
  return RunLinuxTool({"pdftotext", "-q", LinuxPath(pdf), "-"});
}

std::optional<PageSize> PdfPageSize(const fs::path& pdf) {
  auto info = RunLinuxTool({"pdfinfo", LinuxPath(pdf)});
  if (!info) return std::nullopt;
  // "Page size:       595 x 842 pts (A4)"
  std::istringstream in(*info);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Page size:")) continue;
    std::istringstream fields(line.substr(10));
    PageSize size;
    std::string x;
    if (fields >> size.width >> x >> size.height && x == "x") return size;
  }
  return std::nullopt;
}

fs::path FolderOutsideTmp() {
  const fs::path base = detail::BinDir().parent_path() / "test-scratch";
  fs::create_directories(base);
  return base;
}

}  // namespace tarvelo::test
