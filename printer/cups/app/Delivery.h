// Hands one document of the printer application to the classic backend program, which writes it
// into the printing user's spool folder exactly as for the classic queue (levels, the user's
// folder, a child that drops to the user, the hidden name, title and author, exactly-once
// naming). A document of a type the classic queue's filter treats (PDF, text, photos) goes through
// that filter first, run as the user, with the job's page options and copies, as CUPS runs it for
// the classic queue; more than one copy of anything else goes through the copies step.
#pragma once

#include <string>

namespace tarvelo::printer {

struct TDeliveryConfig {
  std::string backend;    // the backend program
  std::string deviceUri;  // tarvelo:/<namespace>, as the classic queue's
  std::string self;       // this program, for its copies step
  std::string filter;     // the classic queue's filter program
};

struct TJobDocument {
  int jobId;
  std::string user;
  std::string title;
  int copies;
  int fd;  // the document, readable from its start
  // The document's type for the filter (CONTENT_TYPE), empty for one written as it is
  // (PostScript, a PDF made here), and its options in CUPS's form ("PageSize=A4 page-ranges=2-3").
  std::string format;
  std::string options;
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
