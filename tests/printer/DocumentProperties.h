#pragma once
// What a written job's PDF shows as its properties once the converter has run Ghostscript on it,
// and the titles both printing components must carry into it unchanged.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::test {

struct DocumentProperties {
  std::string title;  // UTF-8, as pdfinfo shows them
  std::string author;
};

// The job converted to pdf by the converter's own Ghostscript command line (the installation's
// Ghostscript); false when no PDF came out.
bool ConvertJob(const std::filesystem::path& job, const std::filesystem::path& pdf);

// The job converted so, then read by pdfinfo; nothing when no PDF came out.
std::optional<DocumentProperties> ConvertedProperties(const std::filesystem::path& job);

// ASCII, umlauts, Cyrillic, Japanese, unbalanced parentheses and backslashes, 300 characters.
const std::vector<std::string>& TitlesToKeep();

}  // namespace tarvelo::test
