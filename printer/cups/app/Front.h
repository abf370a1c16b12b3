// The socket CUPS's ipp backend connects to, in front of PAPPL's own (which lies in a folder only
// root may enter). Every connection is passed through byte for byte, except one that opens with
// Get-Job-Attributes: CUPS 2.4's backend polls a job so, on a new connection, right after sending
// it, and sleeps a second when the job has not ended yet. That request waits for the job's end
// (at most kHoldSeconds), so a written job is completed at once. For a job that could not be
// written and ended less than kBusySeconds ago it is answered server-error-busy: the backend then
// polls again later, and its second poller (which asks on a connection it opened with
// Get-Printer-Attributes) sees the job aborted and has CUPS cancel it, never call it completed.
#pragma once

#include <cups/ipp.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvelo::printer {

constexpr int kHoldSeconds = 5;
constexpr int kBusySeconds = 5;

struct TJobStatus {
  ipp_jstate_t state;  // 0 when the job is unknown
  time_t completed;    // when it ended
};

using TJobStatusFn = std::function<TJobStatus(int jobId)>;

// Listens on socket (its folder already made) and serves until the process ends; false with
// *why when it cannot listen.
bool StartFront(const std::string& socket, const std::string& inner, TJobStatusFn statusOf,
                std::string* why);

// The processes connected to the front now (CupsJob.h finds CUPS's backend among them).
std::vector<pid_t> ConnectedPeers();

}  // namespace tarvelo::printer
