/*
 * Lists and terminates the converters of one test installation on Windows. Both public functions
 * use the same walk over a process snapshot, which filters by program name, then by full path, and
 * hands over an open handle; they differ in the access they ask for and in what they do with it.
 */
#include <windows.h>
// (after windows.h)
#include <tlhelp32.h>

#include <cwctype>

#include "WatcherHarness.h"

namespace tarvelo::test {

namespace fs = std::filesystem;

namespace {

bool SameName(std::wstring a, std::wstring b) {
  for (auto* s : {&a, &b}) {
    for (auto& c : *s) c = static_cast<wchar_t>(std::towlower(c));
  }
  return a == b;
}

// The handle needs the right to query limited information. size goes in as the room in the buffer
// and comes back as the length of the path. equivalent compares the files themselves, and an error
// in it counts as no match.
bool RunsConverterOf(const Installation& inst, HANDLE process) {
  wchar_t image[MAX_PATH * 4];
  DWORD size = MAX_PATH * 4;
  if (!QueryFullProcessImageNameW(process, 0, image, &size)) return false;
  std::error_code ec;
  const fs::path exe(std::wstring(image, size));
  return fs::equivalent(exe, inst.converter(), ec) ||
         fs::equivalent(exe, RecordedConverter(inst), ec);
}

// Calls fn with an open handle of each of the installation's converters (and recorders).
template <class Fn>
void ForEachConverter(const Installation& inst, DWORD access, Fn fn) {
  const std::wstring names[] = {inst.converter().filename().wstring(),
                                RecordedConverter(inst).filename().wstring()};
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in first.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (!SameName(entry.szExeFile, names[0]) && !SameName(entry.szExeFile, names[1])) continue;
    // Other tests' installations run programs of the same names: only ours, by their full path.
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | access, FALSE, entry.th32ProcessID);
    // A process that has ended since the snapshot, or refuses the access, is passed over.
    if (!process) continue;
    // fn must not keep the handle: it is closed right after the call.
    if (RunsConverterOf(inst, process)) fn(process, entry.th32ProcessID);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

}  // namespace

std::vector<long> ConverterPids(const Installation& inst) {
  std::vector<long> pids;
  ForEachConverter(inst, 0, [&](HANDLE process, DWORD pid) {
    DWORD code = 0;
    // An ended process can still be opened while others hold handles to it; its exit code tells it
    // from a running one.
    if (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE)
      pids.push_back(static_cast<long>(pid));
  });
  return pids;
}

size_t KillConverters(const Installation& inst) {
  size_t killed = 0;
  ForEachConverter(inst, PROCESS_TERMINATE | SYNCHRONIZE, [&](HANDLE process, DWORD) {
    if (TerminateProcess(process, 1)) {
      // TerminateProcess returns before the process is gone. The wait needs SYNCHRONIZE and lasts
      // at most five seconds; the process is counted even if that runs out.
      WaitForSingleObject(process, 5000);
      ++killed;
    }
  });
  return killed;
}

}  // namespace tarvelo::test
