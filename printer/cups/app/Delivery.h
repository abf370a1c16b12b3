// Hands one document of the printer application to the classic backend program, which writes it
// into the printing user's spool folder exactly as for the classic queue (levels, the user's
// folder, a child that drops to the user, the hidden name, title and author, exactly-once
// naming). More than one copy goes through the copies step first, run as the user.
#pragma once

#include <string>

namespace tarvelo::printer {

struct TDeliveryConfig {
  std::string backend;    // the backend program
  std::string deviceUri;  // tarvelo:/<namespace>, as the classic queue's
  std::string self;       // this program, for its copies step
};

struct TJobDocument {
  int jobId;
  std::string user;
  std::string title;
  int copies;
  int fd;  // the document, readable from its start
};

enum class DeliveryOutcome { Delivered, Refused, Retry };

struct TDeliveryResult {
  DeliveryOutcome outcome;
  std::string messages;  // the backend's ERROR:/WARNING: lines
};

TDeliveryResult Deliver(const TDeliveryConfig& config, const TJobDocument& doc);

// The backend's exit code as the outcome (the backend's 6 asks to be tried again).
DeliveryOutcome OutcomeOfExit(int waitStatus);

}  // namespace tarvelo::printer
