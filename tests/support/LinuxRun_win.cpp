/*
 * Runs a Linux program from a Windows process under Wine by exchanging files. RunLinux reserves a
 * unique temporary name, writes the arguments beside it, starts the runner script with the Linux
 * form of that name and polls until the result file appears; only then does it read the output.
 * All files of a job share that base name, so one clean-up removes them together. UnixFileName
 * supplies the path translation, and its "" makes RunLinux return -1 before anything is started.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "LinuxRun.h"
#include "WideText_win.h"

namespace tarvelo::test {

namespace {

bool WriteAll(const std::wstring& file, const std::string& data) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure, so the runner never starts on a cut-off argument list.
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
            written == data.size();
  CloseHandle(h);
  return ok;
}

std::string ReadAll(const std::wstring& file) {
  std::string data;
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return data;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) data.append(buf, n);
  CloseHandle(h);
  return data;
}

bool Exists(const std::wstring& file) {
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Linux side as Wine names it: the Linux root is drive Z:.
std::wstring RunnerPath() {
  std::wstring path = L"Z:" + Wide(TARVELO_TEST_GS_DIR "/linux-run.sh");
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Longer than any job of the tests; only a Linux side that died unseen runs into it.
constexpr auto kGiveUp = std::chrono::minutes(5);

}  // namespace

std::string UnixFileName(const std::wstring& path) {
  using Fn = char*(CDECL*)(const wchar_t*);
  // Through the generic function type, which converts to any other without a warning.
  static const Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine's kernel32 exports this function; on Windows itself the lookup gives null.
  if (!fn) return {};
  char* unix = fn(path.c_str());
  if (!unix) return {};
  std::string out(unix);
  // Wine allocates the string on the process heap and leaves it to the caller, hence the copy
  // above.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

int RunLinux(const std::vector<std::string>& argv, std::string* output) {
  wchar_t tempDir[MAX_PATH + 1], base[MAX_PATH + 1];
  // With 0 as its number the call also creates the empty file, which reserves the name; that is
  // why job itself is deleted too.
  if (!GetTempPathW(MAX_PATH + 1, tempDir) || !GetTempFileNameW(tempDir, L"tlr", 0, base)) {
    return -1;
  }
  const std::wstring job = base;
  const std::wstring args = job + L".args", out = job + L".out", err = job + L".err",
                     result = job + L".rc";
  auto cleanUp = [&] {
    for (const std::wstring& f : {args, out, err, result, job}) DeleteFileW(f.c_str());
  };
  // NUL-separated, so that no argument is ever split or re-read by a parser.
  std::string argText;
  // Each argument ends in NUL, the last and empty ones too: {"gs", "-q"} becomes gs\0-q\0.
  for (const std::string& a : argv) argText += a + '\0';
  const std::string unixJob = UnixFileName(job);
  if (unixJob.empty() || !WriteAll(args, argText)) {
    cleanUp();
    return -1;
  }

  const std::wstring runner = RunnerPath();
  // CreateProcessW may write into its command line, so cmd is not const.
  std::wstring cmd = L"\"" + runner + L"\" \"" + Wide(unixJob) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(runner.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    cleanUp();
    return -1;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  const auto end = std::chrono::steady_clock::now() + kGiveUp;
  while (!Exists(result)) {
    if (std::chrono::steady_clock::now() >= end) {
      std::fputs("linux-run: no result from the Linux side\n", stderr);
      cleanUp();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int code = std::atoi(ReadAll(result).c_str());
  if (output) *output = ReadAll(out);
  if (code != 0) std::fputs(ReadAll(err).c_str(), stderr);
  cleanUp();
  return code;
}

}  // namespace tarvelo::test
