// The printer application: one IPP Everywhere printer "tarvelo" on PAPPL, reached only through a
// Unix socket, each job handed to the classic backend's writer (Delivery.h).
#pragma once

#include <string>

#include "Delivery.h"

namespace tarvelo::printer {

struct TPrinterAppConfig {
  std::string socket;    // the Unix socket; its folder is made root:lp 0750
  std::string spoolDir;  // PAPPL's own spool (documents while they are processed)
  std::string logFile;   // "-" for stderr
  TDeliveryConfig delivery;
  int retrySeconds = 30;  // between tries of a job that failed for a passing reason
  int tries = 5;
};

// Runs until SIGTERM/SIGINT; the exit code.
int RunPrinterApp(const TPrinterAppConfig& config);

}  // namespace tarvelo::printer
