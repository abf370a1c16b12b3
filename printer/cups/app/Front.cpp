// One thread per connection; the first request is read whole (a head and a Content-Length body,
// both small: a poll is a few hundred bytes), anything else is passed on as it comes.
#include "Front.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace tarvelo::printer {

namespace {

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024;
// A client that connects and says nothing is let go after this long, as PAPPL does.
constexpr int kIdleSeconds = 30;

std::mutex gPeersLock;
std::multiset<pid_t> gPeers;

// Keeps a connection's peer in gPeers while it is served.
class PeerEntry {
 public:
  explicit PeerEntry(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.pid > 0) {
      pid_ = cred.pid;
      std::lock_guard<std::mutex> lock(gPeersLock);
      gPeers.insert(pid_);
    }
  }
  ~PeerEntry() {
    if (pid_ <= 0) return;
    std::lock_guard<std::mutex> lock(gPeersLock);
    gPeers.erase(gPeers.find(pid_));
  }
  PeerEntry(const PeerEntry&) = delete;
  PeerEntry& operator=(const PeerEntry&) = delete;

 private:
  pid_t pid_ = 0;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The body's length from the head; npos when it has none (chunked or no body).
std::size_t ContentLength(const std::string& head) {
  for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();
       at = head.find("\r\n", at + 2)) {
    static constexpr char kName[] = "content-length:";
    if (strncasecmp(head.c_str() + at + 2, kName, sizeof kName - 1) == 0) {
      return std::strtoul(head.c_str() + at + 2 + sizeof kName - 1, nullptr, 10);
    }
  }
  return std::string::npos;
}

// Reads the first request into *data; false when it is not a whole small request (then *data
// holds what was read, to be passed on).
bool ReadFirstRequest(int fd, std::string* data) {
  char buf[8192];
  std::size_t headEnd = std::string::npos, length = std::string::npos;
  for (;;) {
    if (headEnd == std::string::npos) {
      headEnd = data->find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        headEnd += 4;
        length = ContentLength(data->substr(0, headEnd));
        if (data->compare(0, 5, "POST ") != 0 || length == std::string::npos || length > kMaxBody) {
          return false;
        }
      } else if (data->size() > kMaxHead) {
        return false;
      }
    }
    if (headEnd != std::string::npos && data->size() >= headEnd + length) return true;
    const ssize_t got = recv(fd, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data->append(buf, static_cast<std::size_t>(got));
  }
}

struct Source {
  const std::string& data;
  std::size_t at;
};

ssize_t ReadFromString(void* context, ipp_uchar_t* buffer, size_t bytes) {
  Source* src = static_cast<Source*>(context);
  const std::size_t n = std::min(bytes, src->data.size() - src->at);
  std::memcpy(buffer, src->data.data() + src->at, n);
  src->at += n;
  return static_cast<ssize_t>(n);
}

ssize_t WriteToString(void* context, ipp_uchar_t* buffer, size_t bytes) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
  return static_cast<ssize_t>(bytes);
}

std::string BusyResponse(int requestId) {
  ipp_t* ipp = ippNew();
  ippSetVersion(ipp, 2, 0);
  ippSetStatusCode(ipp, IPP_STATUS_ERROR_BUSY);
  ippSetRequestId(ipp, requestId);
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
               "en");
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
               "The job could not be written; ask again.");
  std::string body;
  ippWriteIO(&body, WriteToString, 1, nullptr, ipp);
  ippDelete(ipp);
  return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Both ways until both sides have ended.
void Pump(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buf[65536];
  int open = 2;
  while (open > 0 && poll(fds, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = recv(fds[i].fd, buf, sizeof buf, 0);
      if (got < 0 && errno == EINTR) continue;
      const int other = i == 0 ? b : a;
      if (got == 0) {
        // One side has said all it will; the other may still answer.
        shutdown(other, SHUT_WR);
        fds[i].fd = -1;
        --open;
      } else if (got < 0 || !WriteAll(other, buf, static_cast<std::size_t>(got))) {
        return;  // a broken side ends the whole connection
      }
    }
  }
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Waits while the job is still to be written, at most kHoldSeconds; its status then.
TJobStatus AwaitEnd(const TJobStatusFn& statusOf, int jobId) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kHoldSeconds);
  for (;;) {
    const TJobStatus status = statusOf(jobId);
    if ((status.state != IPP_JSTATE_PENDING && status.state != IPP_JSTATE_PROCESSING) ||
        std::chrono::steady_clock::now() >= until) {
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A Get-Job-Attributes request's job id (request: the HTTP request's head and body), else 0; its
// IPP request id in *requestId.
int PolledJob(const std::string& request, int* requestId) {
  const std::size_t headEnd = request.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;
  const std::string body = request.substr(headEnd + 4);
  if (body.size() < 8) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
  if ((byte(2) << 8 | byte(3)) != IPP_OP_GET_JOB_ATTRIBUTES) return 0;
  ipp_t* ipp = ippNew();
  Source src{body, 0};
  int jobId = 0;
  if (ippReadIO(&src, ReadFromString, 1, nullptr, ipp) == IPP_STATE_DATA) {
    ipp_attribute_t* attr = ippFindAttribute(ipp, "job-id", IPP_TAG_INTEGER);
    if (attr != nullptr && ippGetGroupTag(attr) == IPP_TAG_OPERATION) {
      jobId = ippGetInteger(attr, 0);
      *requestId = ippGetRequestId(ipp);
    }
  }
  ippDelete(ipp);
  return jobId;
}

void Serve(int client, const std::string& inner, const TJobStatusFn& statusOf) {
  const PeerEntry peer(client);
  timeval idle{kIdleSeconds, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  std::string first;
  int requestId = 0;
  const int jobId = ReadFirstRequest(client, &first) ? PolledJob(first, &requestId) : 0;
  if (jobId > 0) {
    const TJobStatus status = AwaitEnd(statusOf, jobId);
    if (status.state == IPP_JSTATE_ABORTED && time(nullptr) - status.completed < kBusySeconds) {
      const std::string busy = BusyResponse(requestId);
      WriteAll(client, busy.data(), busy.size());
      close(client);
      return;
    }
  }
  timeval none{0, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  const int server = ConnectTo(inner);
  if (server >= 0 && WriteAll(server, first.data(), first.size())) Pump(client, server);
  if (server >= 0) close(server);
  close(client);
}

}  // namespace

std::vector<pid_t> ConnectedPeers() {
  std::lock_guard<std::mutex> lock(gPeersLock);
  return std::vector<pid_t>(gPeers.begin(), gPeers.end());
}

bool StartFront(const std::string& socketPath, const std::string& inner, TJobStatusFn statusOf,
                std::string* why) {
  sockaddr_un addr{};
  if (socketPath.size() + 4 >= sizeof addr.sun_path) {
    *why = "the socket's path is too long";
    return false;
  }
  // Made under another name and renamed once it listens, so that whoever sees the socket can
  // connect.
  const std::string making = socketPath + ".new";
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", making.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(making.c_str());
  // Who may connect is decided by the socket's folder (CUPS's backends run as lp).
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(making.c_str(), 0666) != 0 || listen(fd, SOMAXCONN) != 0 ||
      rename(making.c_str(), socketPath.c_str()) != 0) {
    *why = std::strerror(errno);
    if (fd >= 0) close(fd);
    unlink(making.c_str());
    return false;
  }
  std::thread([fd, inner, statusOf = std::move(statusOf)] {
    for (;;) {
      const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
          if (errno != EINTR && errno != ECONNABORTED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          continue;
        }
        return;
      }
      try {
        std::thread(Serve, client, inner, statusOf).detach();
      } catch (const std::system_error&) {
        close(client);  // no thread to be had now: this client is turned away, not the service
      }
    }
  }).detach();
  return true;
}

}  // namespace tarvelo::printer
