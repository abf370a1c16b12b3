/*
 * Windows entry point of the child: converts the wide arguments to UTF-8, without the program
 * name, and returns RunChild's result as exit code.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "Child.h"

namespace tarvelo::test {

std::vector<std::string> StartStateReport() {
  return {};
}

}  // namespace tarvelo::test

namespace {

std::string Utf8(const wchar_t* s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  // Length -1 makes n count the terminating null, which must be dropped.
  out.pop_back();
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  return tarvelo::test::RunChild(args);
}
