/*
 * Inspects PDFs by running pdftotext and pdfinfo and parsing their output, and picks a scratch
 * folder outside the temporary ones. An empty optional means that the tool gave no result or, for
 * the page size, that no usable line was found.
 */
#include "Ghostscript.h"

#include <cstdlib>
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
    // Skips the ten characters of "Page size:"; from "595 x 842 pts (A4)" the stream then takes
    // 595, the "x" and 842, and ignores the rest.
    std::istringstream fields(line.substr(10));
    PageSize size;
    std::string x;
    if (fields >> size.width >> x >> size.height && x == "x") return size;
  }
  return std::nullopt;
}

std::optional<std::string> PdfInfoField(const fs::path& pdf, const std::string& field) {
  auto info = RunLinuxTool({"pdfinfo", "-enc", "UTF-8", LinuxPath(pdf)});
  if (!info) return std::nullopt;
  // "Title:           <text>": the value begins after the blanks that align the column.
  std::istringstream in(*info);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(field + ":")) continue;
    // Searching starts behind the colon. A field with nothing but blanks after it gives an empty
    // string, the same as a missing field.
    const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return std::string();
}

namespace {

bool InGhostscriptTemp(const std::string& linuxPath) {
  std::vector<std::string> temps = {"/tmp"};
  if (const char* t = std::getenv("TMPDIR"); t && *t) temps.emplace_back(t);
  for (std::string t : temps) {
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    // The added slash keeps the match to whole folder names: "/tmp/a" lies inside "/tmp", "/tmpa"
    // does not.
    if (linuxPath == t || linuxPath.starts_with(t + "/")) return true;
  }
  return false;
}

}  // namespace

fs::path FolderOutsideTmp() {
#ifdef _WIN32
  const fs::path shared = L"Z:\\var\\tmp\\tarvelo-test-scratch";
#else
  const fs::path shared = "/var/tmp/tarvelo-test-scratch";
#endif
  fs::path base = detail::BinDir().parent_path() / "test-scratch";
  // The comparison needs the Linux form of the path, because the temporary folders are Linux
  // paths.
  if (InGhostscriptTemp(LinuxPath(base))) base = shared;
  fs::create_directories(base);
  return base;
}

}  // namespace tarvelo::test
