// tarvelo-setup: what the package's scripts need done as the programs would do it.
//   tarvelo-setup namespace <installation folder>
//       prints the installation's namespace, read as the programs read it; exit 1 with a message
//       when there is none or it cannot name a folder.
//   tarvelo-setup levels <common data folder> <namespace>
//       makes the spool levels <common data>/tarvelo/<namespace>/ (root's, 0755) without following
//       links, or turns existing ones into that; exit 1 with a message when a level is refused.
//       The programs never make a level; the package's scripts run this as root. Run by another
//       user (the tests when not root, a private installation) it makes levels of that user's.
#include <fcntl.h>

#include <cstdio>
#include <string>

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
    tarvelo::printer::Fd commonFd(open(common.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (commonFd.get() < 0) tarvelo::printer::FailErrno("open folder " + common);
    tarvelo::printer::Fd top(
        tarvelo::printer::OpenSpoolLevel(commonFd.get(), "tarvelo", common + "/tarvelo"));
    tarvelo::printer::Fd level(
        tarvelo::printer::OpenSpoolLevel(top.get(), ns, common + "/tarvelo/" + ns));
    return 0;
  } catch (const tarvelo::printer::SpoolFault& fault) {
    std::fprintf(stderr, "tarvelo: %s\n", fault.message.c_str());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "namespace" && argc == 3) return PrintNamespace(argv[2]);
  if (mode == "levels" && argc == 4) return MakeLevels(argv[2], argv[3]);
  std::fprintf(stderr,
               "Usage: %s namespace <installation folder>\n"
               "       %s levels <common data folder> <namespace>\n",
               argv[0], argv[0]);
  return 2;
}
