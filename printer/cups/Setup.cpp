// tarvelo-setup: what the package's scripts need done as the programs would do it.
//   tarvelo-setup namespace <installation folder>
//       prints the installation's namespace, read as the programs read it; exit 1 with a message
//       when there is none or it cannot name a folder.
//   tarvelo-setup levels <common data folder> <namespace>
//       makes the spool levels <common data>/tarvelo/<namespace>/ (root's, 0755) without following
//       links, or turns existing ones into that; exit 1 with a message when a level is refused.
//       The programs never make a level; the package's scripts run this as root. Run by another
//       user (the tests when not root, a private installation) it makes levels of that user's.
//   tarvelo-setup end-programs <installation folder>
//       ends every process whose program lies in the installation folder (the package's prerm,
//       once the programs had their time to end by themselves), and waits up to 10 s for them.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SpoolTree.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "system/Settings.h"

namespace {

int PrintNamespace(const std::string& installDir) {
  std::u16string dir = tarvelo::FromUtf8(installDir);
  std::string ini = tarvelo::ToUtf8(tarvelo::GlobalIniPath(dir));
  std::u16string ns = tarvelo::ReadNamespace(dir);
  if (ns.empty()) {
    std::fprintf(stderr, "tarvelo: %s names no namespace (section settings, key namespace)\n",
                 ini.c_str());
    return 1;
  }
  if (!tarvelo::IsUsableNamespace(ns)) {
    std::fprintf(stderr,
                 "tarvelo: the namespace in %s cannot name a folder (it must not be \".\" or "
                 "\"..\", nor hold \"/\", \"\\\" or control characters, and must fit 255 bytes)\n",
                 ini.c_str());
    return 1;
  }
  std::printf("%s\n", tarvelo::ToUtf8(ns).c_str());
  return 0;
}

int MakeLevels(const std::string& common, const std::string& ns) {
  if (!tarvelo::IsUsableNamespace(tarvelo::FromUtf8(ns))) {
    std::fprintf(stderr, "tarvelo: \"%s\" cannot name a namespace folder\n", ns.c_str());
    return 1;
  }
  try {
    tarvelo::printer::Fd level(tarvelo::printer::OpenNamespaceLevel(common, ns));
    return 0;
  } catch (const tarvelo::printer::SpoolFault& fault) {
    std::fprintf(stderr, "tarvelo: %s\n", fault.message.c_str());
    return 1;
  }
}

// Each process is taken by a pidfd first and its program read only then: the signal goes to
// that process through the pidfd, so a process that ended meanwhile (and whose number another
// took) is never the one killed.
int EndPrograms(std::string installDir) {
  while (installDir.size() > 1 && installDir.back() == '/') installDir.pop_back();
  const std::string prefix = installDir + "/";
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    std::perror("tarvelo: /proc");
    return 1;
  }
  std::vector<int> ended;  // pidfds of the processes signalled
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    tarvelo::printer::Fd pidFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (pidFd.get() < 0) continue;
    char exe[4096];
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
    if (n <= 0 || std::string(exe, static_cast<std::size_t>(n)).rfind(prefix, 0) != 0) continue;
    if (syscall(SYS_pidfd_send_signal, pidFd.get(), SIGKILL, nullptr, 0) == 0) {
      ended.push_back(pidFd.release());
    }
  }
  closedir(proc);
  // A pidfd becomes readable once its process has ended.
  for (int pidFd : ended) {
    pollfd gone{pidFd, POLLIN, 0};
    while (poll(&gone, 1, 10000) < 0 && errno == EINTR) {
    }
    close(pidFd);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "namespace" && argc == 3) return PrintNamespace(argv[2]);
  if (mode == "levels" && argc == 4) return MakeLevels(argv[2], argv[3]);
  if (mode == "end-programs" && argc == 3) return EndPrograms(argv[2]);
  std::fprintf(stderr,
               "Usage: %s namespace <installation folder>\n"
               "       %s levels <common data folder> <namespace>\n"
               "       %s end-programs <installation folder>\n",
               argv[0], argv[0], argv[0]);
  return 2;
}
