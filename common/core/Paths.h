#pragma once
// Path text helpers. The separator is the platform's ("\" on Windows, "/" on Linux); on Windows
// ":" also ends a folder part.
#include <string>
#include <string_view>

namespace tarvelo {

extern const char16_t PathDelim;

// True for every character that ends a folder part of a path on this platform.
bool IsFolderDelim(char16_t c);

std::u16string IncludeTrailingPathDelimiter(std::u16string path);
// Everything up to and including the last folder delimiter ("" when there is none).
std::u16string ExtractFilePath(std::u16string_view path);
// Everything after the last folder delimiter.
std::u16string ExtractFileName(std::u16string_view path);

}  // namespace tarvelo
