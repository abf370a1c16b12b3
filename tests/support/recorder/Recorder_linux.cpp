// Stand-in converter: appends "<pid> <CLOCK_MONOTONIC ns> <working folder>" as one line to
// starts.log beside its own executable, then ends; or, when recorded-converter lies beside it,
// becomes that program (same process, folder and environment), so that the starts of a real
// converter are counted too.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

int main() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;

  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return 1;
  std::string log(exe, static_cast<size_t>(n));
  log.erase(log.rfind('/') + 1);
  log += "starts.log";

  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) cwd[0] = '\0';
  const std::string dir = log.substr(0, log.rfind('/') + 1);

  const std::string line = std::to_string(getpid()) + " " + std::to_string(ns) + " " + cwd + "\n";

  // One append of the whole line: concurrent recorders never interleave their lines.
  int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!ok) return 1;

  const std::string next = dir + "recorded-converter";
  if (access(next.c_str(), X_OK) == 0) {
    char* const args[] = {const_cast<char*>(next.c_str()), nullptr};
    execv(next.c_str(), args);
    return 1;
  }
  return 0;
}
