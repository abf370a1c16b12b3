#include "CupsJob.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tarvelo::printer {

namespace {

// A /proc file of NUL-separated strings (a process's arguments or environment); none when the
// process has gone meanwhile.
std::vector<std::string> ReadStrings(pid_t pid, const char* name) {
  std::string all;
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[8192];
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;) all.append(buf, got);
    close(fd);
  }
  std::vector<std::string> strings;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    strings.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return strings;
}

std::string ValueOf(const std::vector<std::string>& env, const std::string& name) {
  for (const std::string& e : env) {
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return "";
}

using Http = std::unique_ptr<http_t, decltype(&httpClose)>;
using Ipp = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

Ipp Request(ipp_op_t op, const TCupsJob& job) {
  Ipp request(ippNewRequest(op), ippDelete);
  const std::string uri = "ipp://localhost/printers/" + job.printer;
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               "root");
  return request;
}

}  // namespace

bool FindCupsJob(const std::vector<pid_t>& peers, const std::string& user, const std::string& title,
                 TCupsJob* job) {
  for (pid_t pid : peers) {
    // CUPS calls a backend with its device URI as argv[0].
    const std::vector<std::string> args = ReadStrings(pid, "cmdline");
    if (args.size() < 6 || args.size() > 7 ||
        !(args[0].starts_with("ipp://") || args[0].starts_with("ipps://")) || args[2] != user ||
        args[3] != title) {
      continue;
    }
    const std::vector<std::string> env = ReadStrings(pid, "environ");
    TCupsJob found{std::atoi(args[1].c_str()), ValueOf(env, "CUPS_SERVER"), ValueOf(env, "PRINTER"),
                   ValueOf(env, "CONTENT_TYPE"), args[5]};
    // Only the scheduler's own socket: a process of lp must not send us elsewhere.
    if (found.id <= 0 || !found.server.starts_with("/") || found.printer.empty() ||
        found.format.empty()) {
      continue;
    }
    *job = found;
    return true;
  }
  return false;
}

int FetchDocument(const TCupsJob& job, const std::string& user, const std::string& folder,
                  std::string* why) {
  Http http(httpConnect2(job.server.c_str(), ippPort(), nullptr, AF_UNSPEC,
                         HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr),
            httpClose);
  if (!http) {
    *why = "cannot reach the scheduler at " + job.server;
    return -1;
  }
  // As root over the scheduler's socket, proven by the socket's peer credentials (what libcups
  // answers a 401 with; cupsSendRequest, which the document needs, does not answer it).
  httpSetAuthString(http.get(), "PeerCred", "root");
  // The job must be the user's: the backend's arguments are only what a process of lp says.
  Ipp owner(cupsDoRequest(http.get(), Request(IPP_OP_GET_JOB_ATTRIBUTES, job).release(), "/"),
            ippDelete);
  const char* name = ippGetString(
      ippFindAttribute(owner.get(), "job-originating-user-name", IPP_TAG_NAME), 0, nullptr);
  if (name == nullptr || user != name) {
    *why = "the scheduler's job " + std::to_string(job.id) + " is not " + user + "'s";
    return -1;
  }
  // CUPS sends the documents of a job of several as one; only one is had here.
  if (ippGetInteger(ippFindAttribute(owner.get(), "number-of-documents", IPP_TAG_INTEGER), 0) !=
      1) {
    *why = "the job has more than one document";
    return -1;
  }
  Ipp request = Request(IPP_OP_CUPS_GET_DOCUMENT, job);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "document-number", 1);
  if (cupsSendRequest(http.get(), request.get(), "/", ippLength(request.get())) !=
      HTTP_STATUS_CONTINUE) {
    *why = cupsLastErrorString();
    return -1;
  }
  Ipp response(cupsGetResponse(http.get(), "/"), ippDelete);
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    *why = cupsLastErrorString();
    return -1;
  }
  // A file nobody else can open, gone when closed.
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  char buf[65536];
  for (ssize_t got; (got = httpRead2(http.get(), buf, sizeof buf)) > 0;) {
    if (write(fd, buf, static_cast<std::size_t>(got)) != got) {
      *why = std::strerror(errno);
      close(fd);
      return -1;
    }
  }
  return fd;
}

}  // namespace tarvelo::printer
