/*
 * Describes the process's own start state as text lines and passes the command line, without the
 * program, to RunChild. The report lists the open descriptors first and then adds four yes-or-no
 * lines on session, signals and reaper. It only reads state, so taking the report changes none of
 * it.
 */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Child.h"

namespace tarvelo::test {

std::vector<std::string> StartStateReport() {
  std::vector<std::string> lines;
  if (DIR* d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      // Skips "." and ".." and the descriptor that this listing itself holds open.
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
      std::string link = std::string("/proc/self/fd/") + e->d_name;
      char target[4096];
      // readlink writes no terminator, so one byte is kept for it; a failed call leaves an empty
      // target.
      ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      target[n < 0 ? 0 : n] = '\0';
      lines.push_back(std::string("fd ") + e->d_name + " " + target);
    }
    closedir(d);
  }
  lines.push_back(std::string("session-leader ") + (getsid(0) == getpid() ? "yes" : "no"));
  struct sigaction pipeAction {};
  // With null for the new action, and below for the new mask, the calls only query.
  sigaction(SIGPIPE, nullptr, &pipeAction);
  lines.push_back(std::string("sigpipe-ignored ") +
                  (pipeAction.sa_handler == SIG_IGN ? "yes" : "no"));
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  lines.push_back(std::string("sigusr1-blocked ") +
                  (sigismember(&blocked, SIGUSR1) ? "yes" : "no"));
  // A reaper for our group, already there when we start (its arguments end with the group).
  bool reaper = false;
  const std::string group = std::to_string(getpgrp());
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
      const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
      // Arguments in cmdline each end with a NUL. For group 471 the tail ends in "471" and a NUL,
      // so a reaper for 4711 does not match. Entries without a readable cmdline give empty text.
      const std::string tail = std::string("tarvelo-reaper") + '\0' + group + '\0';
      if (cmdline.size() >= tail.size() && cmdline.ends_with(tail)) reaper = true;
    }
    closedir(d);
  }
  lines.push_back(std::string("reaper-in-place ") + (reaper ? "yes" : "no"));
  return lines;
}

}  // namespace tarvelo::test

int main(int argc, char** argv) {
  return tarvelo::test::RunChild(std::vector<std::string>(argv + 1, argv + argc));
}
