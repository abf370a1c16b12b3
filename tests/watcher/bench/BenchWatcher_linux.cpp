// Measures a running watcher whose converter is the recorder:
//   tarvelo_bench_watcher <spool folder> <starts.log> <jobs>
// Prints the median delay from a job's close to the converter's start (scripts/bench-watcher.sh
// measures the idle watcher itself).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Writes and closes the file; returns the time right after the close.
int64_t WriteJob(const std::string& path) {
  static const char kJob[] = "%!PS\n72 720 moveto (Job) show\nshowpage\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  bool ok = write(fd, kJob, sizeof(kJob) - 1) == static_cast<ssize_t>(sizeof(kJob) - 1);
  close(fd);
  return ok ? MonotonicNs() : -1;
}

// Waits up to ms for more than count lines; returns them, or nothing on time-out.
bool WaitForLines(const std::string& log, size_t count, int ms, std::vector<std::string>& out) {
  for (int waited = 0; waited <= ms; ++waited) {
    out = Lines(log);
    if (out.size() > count) return true;
    SleepMs(1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s spool starts.log jobs\n", argv[0]);
    return 2;
  }
  const std::string spool = argv[1], log = argv[2];
  const int jobs = std::atoi(argv[3]);
  std::vector<std::string> lines;

  // The first start caused by a probe shows that the watch is armed.
  bool watching = false;
  for (int i = 0; i < 100 && !watching; ++i) {
    WriteJob(spool + "/probe.txt");
    watching = WaitForLines(log, Lines(log).size(), 300, lines);
  }
  if (!watching) {
    std::fprintf(stderr, "bench: the watcher never started a converter\n");
    return 1;
  }
  SleepMs(500);

  std::vector<double> delaysMs;
  for (int i = 0; i < jobs; ++i) {
    const size_t before = Lines(log).size();
    const int64_t closed = WriteJob(spool + "/0123456789abcdeJob" + std::to_string(i) + ".ps");
    if (closed < 0 || !WaitForLines(log, before, 10000, lines)) {
      std::fprintf(stderr, "bench: job %d started no converter\n", i);
      return 1;
    }
    long long pidField = 0, started = 0;
    std::istringstream(lines[before]) >> pidField >> started;
    delaysMs.push_back(static_cast<double>(started - closed) / 1e6);
    SleepMs(100);  // each job its own event
  }
  std::sort(delaysMs.begin(), delaysMs.end());
  const double median =
      delaysMs.size() % 2 ? delaysMs[delaysMs.size() / 2]
                          : (delaysMs[delaysMs.size() / 2 - 1] + delaysMs[delaysMs.size() / 2]) / 2;

  std::printf("close-to-start delay: median %.2f ms over %d jobs (min %.2f, max %.2f)\n", median,
              jobs, delaysMs.front(), delaysMs.back());
  return 0;
}
