/*
 * Converts between UTF-16 and UTF-8 in two calls each way, the first for the size and the second
 * for the text, and gives an empty string when the size cannot be found.
 */
#include "WideText_win.h"

#include <windows.h>

namespace tarvelo::test {

std::string Utf8(std::wstring_view text) {
  // The API treats a length of 0 as an error.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Counts bytes only: "ä" is one UTF-16 unit and gives 2.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  return args;
}

}  // namespace tarvelo::test
