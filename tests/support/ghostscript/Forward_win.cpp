// Stands in for gswin32c.exe in the Windows tests: hands its arguments, Windows paths turned into
// Linux paths, to the system's Ghostscript and ends with its exit code once it has ended. Like
// version 8.70 it runs without SAFER unless the command line asks for it.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "LinuxRun.h"
#include "WideText_win.h"

namespace {

using tarvelo::test::Utf8;

bool IsWindowsPath(const std::wstring& s) {
  return (s.size() >= 3 && std::iswalpha(s[0]) && s[1] == L':' && s[2] == L'\\') ||
         s.starts_with(L"\\\\");
}

// Wine maps only paths whose folders exist; nothing when it has no mapping, as Ghostscript would
// find no such file either.
std::optional<std::string> Turned(const std::wstring& path) {
  std::string unix = tarvelo::test::UnixFileName(path);
  if (unix.empty()) return std::nullopt;
  return unix;
}

std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::wstring::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The output file is a template: "%%" is a literal "%", a single "%" a page-number format. Only
// its folder is turned (as the path it means); the file name keeps its template.
std::optional<std::string> TurnedOutput(const std::wstring& value) {
  const size_t cut = value.find_last_of(L'\\');
  if (!IsWindowsPath(value) || cut == std::wstring::npos) return Utf8(value);
  auto folder = Turned(Replaced(value.substr(0, cut + 1), L"%%", L"%"));
  if (!folder) return std::nullopt;
  std::string doubled;
  for (char c : *folder) doubled += c == '%' ? "%%" : std::string(1, c);
  if (!doubled.ends_with('/')) doubled += '/';
  return doubled + Utf8(value.substr(cut + 1));
}

// The output file and the input files are the only paths on a Ghostscript command line.
std::optional<std::string> Argument(const std::wstring& arg) {
  static const std::wstring kOutput = L"-sOutputFile=";
  if (arg.starts_with(kOutput)) {
    auto value = TurnedOutput(arg.substr(kOutput.size()));
    if (!value) return std::nullopt;
    return Utf8(kOutput) + *value;
  }
  if (IsWindowsPath(arg)) return Turned(arg);
  return Utf8(arg);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args{TARVELO_SYSTEM_GS};
  bool safer = false;
  for (int i = 1; i < argc; ++i) safer = safer || std::wstring(argv[i]) == L"-dSAFER";
  if (!safer) args.push_back("-dNOSAFER");
  for (int i = 1; i < argc; ++i) {
    auto arg = Argument(argv[i]);
    if (!arg) {
      std::fwprintf(stderr, L"gswin32c stand-in: no Linux path for %ls\n", argv[i]);
      return 1;
    }
    args.push_back(*arg);
  }
  // The temporary folder the converter gave Ghostscript, as the Linux one can use it: Wine hands
  // the Windows path on unchanged.
  wchar_t temp[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const std::wstring unix = tarvelo::test::Wide(tarvelo::test::UnixFileName(temp));
    if (!unix.empty()) SetEnvironmentVariableW(L"TMPDIR", unix.c_str());
  }
  return tarvelo::test::RunLinux(args, nullptr);
}
