/*
 * Lists and kills the converters of one test installation by walking /proc and comparing the exe
 * link of each process with the installation's two converter paths.
 */
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "WatcherHarness.h"

namespace tarvelo::test {

namespace fs = std::filesystem;

namespace {

// A link that cannot be read, as for a process that has ended, counts as no match. Paths are
// compared as text, so the installation's must have the resolved form the kernel reports.
bool RunsConverterOf(const Installation& inst, const fs::path& proc) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(proc / "exe", ec);
  return !ec && (exe == inst.converter() || exe == RecordedConverter(inst));
}

}  // namespace

size_t KillConverters(const Installation& inst) {
  size_t killed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only names made of digits are processes; "self" or "meminfo" is passed over.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!RunsConverterOf(inst, entry.path())) continue;
    // Through a pidfd, checked again once it is open: a number that was reused in between is
    // never signalled.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, std::stoi(name), 0));
    if (fd < 0) continue;
    if (RunsConverterOf(inst, entry.path()) &&
        syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) {
      // Counts signals sent, not processes ended: nothing waits here, so ConverterPids may still
      // list one right afterwards.
      ++killed;
    }
    close(fd);
  }
  return killed;
}

std::vector<long> ConverterPids(const Installation& inst) {
  std::vector<long> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (RunsConverterOf(inst, entry.path())) pids.push_back(std::stol(name));
  }
  return pids;
}

}  // namespace tarvelo::test
