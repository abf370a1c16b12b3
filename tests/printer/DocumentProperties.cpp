/*
 * Runs a written job through the converter's Ghostscript command line and reads the title and
 * author back from the PDF. ConvertedProperties builds on ConvertJob, which also serves callers
 * that inspect the PDF themselves.
 */
#include "DocumentProperties.h"

#include "ConversionRun.h"
#include "Ghostscript.h"
#include "Programs.h"
#include "TestSupport.h"
#include "core/CommandLine.h"
#include "core/Paths.h"
#include "desktop/Application.h"
#include "desktop/RunAndWait.h"

namespace tarvelo::test {

namespace fs = std::filesystem;

bool ConvertJob(const fs::path& job, const fs::path& pdf) {
  static bool initialised = false;
  if (!initialised) Application().Initialize();
  initialised = true;
  // Must outlive the run below, since the command line is built from its folder.
  Installation inst;
  const auto cmd = GhostscriptCommandLine(IncludeTrailingPathDelimiter(ToU16(inst.dir())),
                                          ToU16(pdf), ToU16(job));
  // Exit code 0 without a PDF counts as failure, and so does a PDF left by a failing run.
  return RunAndWait(cmd, SW_HIDE_MODE) == 0 && fs::exists(pdf);
}

std::optional<DocumentProperties> ConvertedProperties(const fs::path& job) {
  TempDir out;
  const fs::path pdf = out.path() / "job.pdf";
  if (!ConvertJob(job, pdf)) return std::nullopt;
  auto title = PdfInfoField(pdf, "Title");
  auto author = PdfInfoField(pdf, "Author");
  // A PDF for which either field can't be read also gives nothing, never a half-filled result.
  if (!title || !author) return std::nullopt;
  return DocumentProperties{*title, *author};
}

const std::vector<std::string>& TitlesToKeep() {
  static const std::vector<std::string> titles = [] {
    // Even rounds add 5 bytes, odd ones 6, so the 300 characters take 50 * 5 + 50 * 6 = 550 bytes.
    std::string long300;
    // 300 characters of one, two and three bytes each.
    for (int i = 0; i < 100; ++i) long300 += i % 2 ? "a\xC3\xA4\xE6\x97\xA5" : "Z\xC3\x9F\xD0\x96";
    // A literal ends where a hex escape meets a letter that is a hex digit: "\xBC" before "fung"
    // would otherwise take in the f.
    return std::vector<std::string>{
        "Rechnung Nr. 2024-05",
        "Pr\xC3\xBC"
        "fung \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F"
        "e & Ma\xC3\x9F"
        "e",
        "\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0 \xD0\xB7\xD0\xB0\xD1\x8F\xD0\xB2\xD0\xBB\xD0\xB5"
        "\xD0\xBD\xD0\xB8\xD1\x8F",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE6\x9B\xB8",
        "Klammern ) ( (x) und \\ Backslash \\\\n \\(",
        long300,
    };
  }();
  return titles;
}

}  // namespace tarvelo::test
