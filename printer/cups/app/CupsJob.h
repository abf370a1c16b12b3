// The CUPS job behind a document that CUPS 2.4's ipp backend sends. CUPS 2.4 runs its own filters
// before that backend (text through texttopdf, PostScript through gstopdf, a PDF through pdftopdf),
// so the printer would get them changed. The backend is a process connected to our socket: its
// arguments are those CUPS gives every backend (job id, user, title, copies, the job's options)
// and its environment names the job's own type and the scheduler's socket. From the scheduler the
// job's document is fetched as the user printed it (CUPS-Get-Document, as root), once it has
// shown that the job is that user's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvelo::printer {

struct TCupsJob {
  int id = 0;
  std::string server;   // the scheduler's socket (CUPS_SERVER)
  std::string printer;  // the queue (PRINTER)
  std::string format;   // the document's own type (CONTENT_TYPE)
  std::string options;  // the job's options, as CUPS hands them to filters
};

// The CUPS job that one of the processes peers is sending: an ipp backend printing for user the
// job titled title. False when none is (another client, a scheduler that hands documents through).
bool FindCupsJob(const std::vector<pid_t>& peers, const std::string& user, const std::string& title,
                 TCupsJob* job);

// The job's document as the user printed it, in a file nobody else can open (made in folder), or
// -1 with *why (also for a job of several documents).
int FetchDocument(const TCupsJob& job, const std::string& user, const std::string& folder,
                  std::string* why);

}  // namespace tarvelo::printer
