#pragma once
// What tests of the Ghostscript run need beyond the installation's Ghostscript (Programs.h):
// looking into the PDF with the build machine's Linux tools, and folders where Ghostscript in
// SAFER mode may not write.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::test {

// Runs a Linux tool of the build machine (the Windows tests reach it through Wine) and returns
// its standard output; nothing when it could not be run or failed.
std::optional<std::string> RunLinuxTool(const std::vector<std::string>& argv);
// The path as the Linux tools (and Ghostscript) see it.
std::string LinuxPath(const std::filesystem::path& path);

// The PDF's text (pdftotext), nothing when it is no readable PDF.
std::optional<std::string> PdfText(const std::filesystem::path& pdf);
struct PageSize {
  double width = 0;  // points
  double height = 0;
};
// The first page's size (pdfinfo).
std::optional<PageSize> PdfPageSize(const std::filesystem::path& pdf);
// A field of the PDF's document information as pdfinfo shows it ("Title", "Author"), UTF-8; empty
// when the PDF has none, nothing when it is no readable PDF.
std::optional<std::string> PdfInfoField(const std::filesystem::path& pdf, const std::string& field);

// A folder outside Ghostscript's temporary folder ($TMPDIR, else /tmp), for TempDir(base): newer
// Ghostscript always lets a job write there, so only a target outside it shows what SAFER does.
// The build tree when it lies outside (it may not: a checkout under /tmp), else /var/tmp.
std::filesystem::path FolderOutsideTmp();

}  // namespace tarvelo::test
