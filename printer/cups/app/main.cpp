// tarvelo-printer: the printer application CUPS's driverless queue prints to. Run as root (its
// jobs are written by the backend, whose child drops to each job's user).
//   tarvelo-printer --socket PATH --spool DIR --device-uri tarvelo:/<namespace>
//                   [--backend PATH] [--filter PATH] [--log FILE] [--retry-seconds N]
//   tarvelo-printer --copies N   (its own step for copies: stdin to stdout, as the user)
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Copies.h"
#include "PrinterApp.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--copies") == 0) {
    return tarvelo::printer::RunCopies(std::atoi(argv[2]));
  }
  tarvelo::printer::TPrinterAppConfig config;
  config.logFile = "-";
  config.delivery.backend = "/usr/lib/cups/backend/tarvelo";
  config.delivery.filter = "/usr/lib/cups/filter/tarvelo-filter";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--socket")
      config.socket = value;
    else if (name == "--spool")
      config.spoolDir = value;
    else if (name == "--device-uri")
      config.delivery.deviceUri = value;
    else if (name == "--backend")
      config.delivery.backend = value;
    else if (name == "--filter")
      config.delivery.filter = value;
    else if (name == "--log")
      config.logFile = value;
    else if (name == "--retry-seconds")
      config.retrySeconds = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "tarvelo-printer: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  if (config.socket.empty() || config.socket.front() != '/' || config.spoolDir.empty() ||
      config.delivery.deviceUri.empty() || argc % 2 == 0) {
    std::fprintf(stderr,
                 "Usage: %s --socket /PATH --spool DIR --device-uri tarvelo:/<namespace> "
                 "[--backend PATH] [--filter PATH] [--log FILE] [--retry-seconds N]\n",
                 argv[0]);
    return 2;
  }
  char self[PATH_MAX];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return 1;
  config.delivery.self.assign(self, len);
  if (geteuid() != 0) {
    std::fprintf(stderr, "tarvelo-printer: must run as root\n");
    return 1;
  }
  return tarvelo::printer::RunPrinterApp(config);
}
