// Measures a running watcher whose converter is the recorder:
//   tarvelo_bench_watcher <spool folder> <starts.log> <watcher pid> <jobs> <idle seconds>
// Prints the median delay from a job's close to the converter's start, the voluntary context
// switches of all the watcher's threads while it idles, and its resident memory.
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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

std::string StatusField(const std::string& statusFile, const std::string& key) {
  for (const auto& l : Lines(statusFile)) {
    if (l.rfind(key + ":", 0) == 0) {
      std::string v = l.substr(key.size() + 1);
      v.erase(0, v.find_first_not_of(" \t"));
      return v;
    }
  }
  return {};
}

std::map<std::string, long> VoluntarySwitches(const std::string& pid) {
  std::map<std::string, long> perThread;
  const std::string dir = "/proc/" + pid + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return perThread;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string v = StatusField(dir + "/" + e->d_name + "/status", "voluntary_ctxt_switches");
    if (!v.empty()) perThread[e->d_name] = std::atol(v.c_str());
  }
  closedir(d);
  return perThread;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s spool starts.log pid jobs idle-seconds\n", argv[0]);
    return 2;
  }
  const std::string spool = argv[1], log = argv[2], pid = argv[3];
  const int jobs = std::atoi(argv[4]), idleSeconds = std::atoi(argv[5]);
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

  SleepMs(1000);  // the converters' reaping ends before the idle window
  const auto first = VoluntarySwitches(pid);
  SleepMs(idleSeconds * 1000);
  const auto last = VoluntarySwitches(pid);
  long idleSwitches = 0;
  for (const auto& [tid, count] : last) {
    auto it = first.find(tid);
    idleSwitches += count - (it == first.end() ? 0 : it->second);
  }

  std::printf("close-to-start delay: median %.2f ms over %d jobs (min %.2f, max %.2f)\n", median,
              jobs, delaysMs.front(), delaysMs.back());
  std::printf("idle voluntary context switches: %ld in %d s, %zu threads (goal 0)\n", idleSwitches,
              idleSeconds, last.size());
  std::printf("resident memory (VmRSS): %s\n",
              StatusField("/proc/" + pid + "/status", "VmRSS").c_str());
  return 0;
}
