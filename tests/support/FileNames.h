#pragma once
// Path text and hidden files for the tests of file names (system layer, file search).
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::test {

// The text with every "|" turned into the platform's path separator.
std::u16string Sep(std::u16string_view text);

// Creates a file that the platform's file browser hides; returns its name.
std::u16string CreateHiddenFile(const std::filesystem::path& folder, const std::u16string& stem);

}  // namespace tarvelo::test
