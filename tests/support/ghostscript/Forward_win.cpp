// Stands in for gswin32c.exe in the Windows tests: hands its arguments, Windows paths turned into
// Linux paths, to the system's Ghostscript and ends with its exit code once it has ended. Like
// version 8.70 it runs without SAFER unless the command line asks for it.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "LinuxRun.h"

namespace {

std::string Utf8(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

bool IsWindowsPath(const std::wstring& s) {
  return (s.size() >= 3 && std::iswalpha(s[0]) && s[1] == L':' && s[2] == L'\\') ||
         s.starts_with(L"\\\\");
}

std::string Turned(const std::wstring& path) {
  if (!IsWindowsPath(path)) return Utf8(path);
  std::string unix = tarvelo::test::UnixFileName(path);
  return unix.empty() ? Utf8(path) : unix;
}

// The output file and the input files are the only paths on a Ghostscript command line.
std::string Argument(const std::wstring& arg) {
  static const std::wstring kOutput = L"-sOutputFile=";
  if (arg.starts_with(kOutput)) return Utf8(kOutput) + Turned(arg.substr(kOutput.size()));
  return Turned(arg);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args{TARVELO_SYSTEM_GS};
  bool safer = false;
  for (int i = 1; i < argc; ++i) safer = safer || std::wstring(argv[i]) == L"-dSAFER";
  if (!safer) args.push_back("-dNOSAFER");
  for (int i = 1; i < argc; ++i) args.push_back(Argument(argv[i]));
  return tarvelo::test::RunLinux(args, nullptr);
}
