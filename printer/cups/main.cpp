// tarvelo's CUPS backend: writes each job of the queue into the spool folder of the user who
// printed it, <common data>/tarvelo/<namespace>/<user>/, where that user's watcher picks it up.
// CUPS runs it as root (mode 0700). The root process makes the spool levels and the user's folder;
// everything that runs as the user runs in a child process, which the root process ends when it
// stalls, so that no user can hold the queue.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "DocInfo.h"
#include "PdfInfo.h"
#include "SpoolTree.h"
#include "core/SpoolName.h"
#include "core/SpoolPaths.h"
#include "core/Text.h"

namespace {

using tarvelo::printer::DocInfoPdfmark;
using tarvelo::printer::FailErrno;
using tarvelo::printer::Fd;
using tarvelo::printer::JobKind;
using tarvelo::printer::Refuse;
using tarvelo::printer::SpoolFault;
using tarvelo::spool::NameTry;

// Exit codes of the backend interface: a usage fault; the job cancelled with the queue left
// enabled for everyone else; the job kept and tried again later.
constexpr int kBackendFailed = 1;
constexpr int kBackendCancel = 5;
constexpr int kBackendRetry = 6;

constexpr std::string_view kUriScheme = "tarvelo:";
// How long the user's side may take for one piece of the job, or for its last sync and naming,
// before it counts as stalled.
constexpr int kStallSeconds = 60;

// Settings that only a test build takes from the environment; the installed backend has none.
const char* TestSetting([[maybe_unused]] const char* name) {
#ifdef TARVELO_BACKEND_TEST_HOOKS
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
#endif
  return nullptr;
}

struct User {
  std::string name;
  uid_t uid;
  gid_t gid;
  std::string fullName;  // the PDF's Author
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The namespace is one folder level below the spool root: the programs' rule decides, and it must
// be valid UTF-8 so that the programs compose the same folder name from it.
std::string NamespaceFromUri(std::string_view uri) {
  if (uri.substr(0, kUriScheme.size()) != kUriScheme) {
    Refuse("device URI \"" + std::string(uri) + "\" is not tarvelo:/<namespace>");
  }
  std::string_view path = uri.substr(kUriScheme.size());
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string ns;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      ns += path[i];
      continue;
    }
    int hi = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
    int lo = hi >= 0 ? HexValue(path[i + 2]) : -1;
    if (lo < 0) Refuse("device URI \"" + std::string(uri) + "\" has a bad %-escape");
    ns += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  std::u16string wide = tarvelo::FromUtf8(ns);
  if (!tarvelo::IsUsableNamespace(wide) || tarvelo::ToUtf8(wide) != ns) {
    Refuse("device URI \"" + std::string(uri) +
           "\" names no usable namespace (one folder name: no \"/\", \"\\\", control characters, "
           "not \".\" or \"..\", at most 255 bytes of UTF-8)");
  }
  return ns;
}

// The user's name is the last folder level, so it must be one plain, visible name.
User LookUpUser(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) {
    Refuse("user name \"" + name + "\" cannot name a spool folder");
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? size : 16384);
  passwd pw{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found)) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (rc != 0 || found == nullptr) Refuse("unknown user \"" + name + "\"");
  // The GECOS field's first part is the person's full name; accounts without one go by their
  // log-on name.
  std::string gecos = pw.pw_gecos != nullptr ? pw.pw_gecos : "";
  std::string fullName = gecos.substr(0, gecos.find(','));
  if (fullName.find_first_not_of(' ') == std::string::npos) fullName = pw.pw_name;
  return User{pw.pw_name, pw.pw_uid, pw.pw_gid, fullName};
}

// From here on the job can reach nothing the user could not reach.
void BecomeUser(const User& user) {
  if (initgroups(user.name.c_str(), user.gid) != 0) FailErrno("initgroups " + user.name);
  if (setresgid(user.gid, user.gid, user.gid) != 0) FailErrno("setresgid");
  if (setresuid(user.uid, user.uid, user.uid) != 0) FailErrno("setresuid");
  uid_t r, e, s;
  if (getresuid(&r, &e, &s) != 0 || r != user.uid || e != user.uid || s != user.uid) {
    Refuse("the user ids did not change to " + user.name);
  }
  if (setuid(0) == 0 || seteuid(0) == 0) {
    Refuse("root could be regained after dropping to " + user.name);
  }
}

ssize_t WriteSome(int fd, const char* data, size_t size) {
  ssize_t put;
  do put = write(fd, data, size);
  while (put < 0 && errno == EINTR);
  return put;
}

void WriteAll(int fd, std::string_view data, const char* what) {
  for (std::size_t done = 0; done < data.size();) {
    ssize_t put = WriteSome(fd, data.data() + done, data.size() - done);
    if (put < 0) FailErrno(what);
    done += put;
  }
}

// A job without a byte (a filter before us failed) is no document; it never reaches the folder.
void CopyAll(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (bool empty = true;;) {
    ssize_t got = read(from, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailErrno("read the job");
    if (got == 0 && empty) Refuse("the job is empty");
    if (got == 0) return;
    empty = false;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = WriteSome(to, buf.data() + done, got - done);
      if (put < 0) FailErrno("write the job");
      done += put;
    }
  }
}

struct JobNaming {
  std::uint64_t now;
  std::uint64_t jobId;
  std::string title;
  std::string author;
  std::string Name(unsigned attempt) const {
    return tarvelo::spool::JobFileName(tarvelo::spool::JobPrefix(now, jobId, attempt),
                                       tarvelo::spool::TitleForName(title));
  }
  // The fallback's name while the job is written, one per writing process.
  std::string Hidden(pid_t writer) const {
    return tarvelo::spool::HiddenJobName(jobId, static_cast<std::uint64_t>(writer));
  }
};

// Gives the complete, still open file its ".ps" name; a name that exists gets another prefix.
// The writer closes the file only afterwards, so the watcher's close-write comes after the name.
template <typename Publish>
void PublishUnderFreeName(const JobNaming& naming, Publish publish) {
  const bool named = tarvelo::spool::TryFreeNames([&](unsigned attempt) {
    std::string name = naming.Name(attempt);
    if (publish(name) == 0) return NameTry::Done;
    if (errno != EEXIST) FailErrno("name the job " + name);
    return NameTry::Taken;
  });
  if (!named) Refuse("no free name for the job");
}

// How much of a PostScript job's start is searched for its header's %%Title.
constexpr std::size_t kHeaderBytes = 64 * 1024;

// The title and the user's name go into the complete job, where the converter's PDF takes them
// from: after a PostScript job's pages, into a PDF job's document information. The title is the
// client's where it names the document, else the document's own (spool::DocumentTitle); naming
// takes it for the job's name. A PDF that qpdf cannot handle within its bounds is written as it
// came (a warning through report), never tried again.
void AddDocumentInfo(int file, int folder, JobNaming& naming, int report) {
  std::string head(kHeaderBytes, '\0');
  ssize_t got;
  do got = pread(file, head.data(), head.size(), 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) FailErrno("read the job");
  head.resize(static_cast<std::size_t>(got));
  // As Unicode: a title that is no valid UTF-8 keeps its readable part.
  const std::string client = tarvelo::ToUtf8(tarvelo::FromUtf8(naming.title));
  std::u16string author = tarvelo::FromUtf8(naming.author);
  naming.title = tarvelo::spool::DocumentTitle(client, "");
  switch (tarvelo::printer::KindOfJob(head)) {
    case JobKind::PostScript:
      naming.title = tarvelo::spool::DocumentTitle(client, tarvelo::printer::PostScriptTitle(head));
      if (lseek(file, 0, SEEK_END) < 0) FailErrno("write the job");
      WriteAll(file, DocInfoPdfmark(tarvelo::FromUtf8(naming.title), author), "write the job");
      break;
    case JobKind::Pdf: {
      std::string why, title = client;
      tarvelo::printer::PdfInfoBounds bounds;
      if (const char* seconds = TestSetting("TARVELO_BACKEND_INFO_SECONDS")) {
        bounds.seconds = std::atoi(seconds);
      }
      if (tarvelo::printer::SetPdfInfo(file, folder, naming.Hidden(getpid()) + ".info", &title,
                                       tarvelo::ToUtf8(author), bounds, &why)) {
        naming.title = title;
      } else {
        std::string line = "WARNING: tarvelo: the PDF's title and author could not be set (" + why +
                           "); the job is written as it came\n";
        (void)!write(report, line.data(), line.size());
      }
      break;
    }
    case JobKind::Other:
      break;
  }
}

bool IsUnsupported(int error) {
  return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// The first line the child reports once the job has its name: from then on the job is delivered,
// and no later fault may ask CUPS to try it again (that would deliver it twice).
constexpr std::string_view kNamedLine = "NAMED\n";

void SyncFolder(int folder, const std::string& path) {
  if (TestSetting("TARVELO_BACKEND_FAIL_AFTER_NAME") != nullptr) {
    errno = EIO;
    FailErrno("fsync " + path);
  }
  if (fsync(folder) != 0) FailErrno("fsync " + path);
}

void ReportNamed(int report) {
  (void)!write(report, kNamedLine.data(), kNamedLine.size());
}

// Removes the child's "named" line from its report; true when it was there. Warnings written
// before the name (the document information) may come first.
bool TakeNamedLine(std::string& report) {
  for (std::size_t at = 0; at < report.size();) {
    if (report.compare(at, kNamedLine.size(), kNamedLine) == 0) {
      report.erase(at, kNamedLine.size());
      return true;
    }
    const std::size_t end = report.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// A delivered job's faults are warnings: CUPS must not mark it failed.
std::string ErrorsAsWarnings(std::string report) {
  for (std::size_t at = 0; at < report.size();) {
    if (report.compare(at, 6, "ERROR:") == 0) report.replace(at, 6, "WARNING:");
    const std::size_t end = report.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return report;
}

// Runs as the user: the job from data into the folder, synced, under its ".ps" name.
void WriteJob(int folder, int data, JobNaming& naming, const std::string& path, int report) {
  // File systems without unnamed files or without a rename that never replaces (NFS, some FUSE
  // file systems), and the test of that way.
  const bool plain = TestSetting("TARVELO_BACKEND_PLAIN_FS") != nullptr;
  Fd file(plain ? -1 : openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.get() >= 0) {
    CopyAll(data, file.get());
    AddDocumentInfo(file.get(), folder, naming, report);
    if (fsync(file.get()) != 0) FailErrno("fsync the job");
    std::string self = "/proc/self/fd/" + std::to_string(file.get());
    PublishUnderFreeName(naming, [&](const std::string& name) {
      return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    });
    ReportNamed(report);
    SyncFolder(folder, path);
    return;
  }
  if (!plain && !IsUnsupported(errno) && errno != EISDIR) FailErrno("create the job in " + path);

  // A hidden name that no "*.ps" search sees, named while still open.
  std::string hidden = naming.Hidden(getpid());
  Fd part(openat(folder, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (part.get() < 0) FailErrno("create " + path + hidden);
  try {
    CopyAll(data, part.get());
    AddDocumentInfo(part.get(), folder, naming, report);
    if (fsync(part.get()) != 0) FailErrno("fsync the job");
    bool renamed = false;
    PublishUnderFreeName(naming, [&](const std::string& name) {
      if (!plain) {
        int rc = renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        if (rc == 0) renamed = true;
        if (rc == 0 || !IsUnsupported(errno)) return rc;
      }
      // A link never replaces an existing name either.
      return linkat(folder, hidden.c_str(), folder, name.c_str(), 0);
    });
    ReportNamed(report);
    if (!renamed) unlinkat(folder, hidden.c_str(), 0);
    SyncFolder(folder, path);
  } catch (...) {
    unlinkat(folder, hidden.c_str(), 0);
    throw;
  }
}

void Report(const SpoolFault& fault) {
  std::fprintf(stderr, "ERROR: tarvelo: %s\n", fault.message.c_str());
}

int ExitCodeOf(const SpoolFault& fault) {
  return fault.passing ? kBackendRetry : kBackendCancel;
}

// Leaves the child only the descriptors it needs: nothing of CUPS (stdin, stdout and stderr point
// at /dev/null, the back and side channels are closed) and nothing root opened for itself, so an
// ended child that the kernel cannot reap at once (a hung file system) holds nothing of the job.
void KeepOnly(std::vector<int> keep) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd) {
    if (null >= 0 && std::find(keep.begin(), keep.end(), fd) == keep.end()) dup2(null, fd);
    keep.push_back(fd);
  }
  std::sort(keep.begin(), keep.end());
  unsigned from = 0;
  for (int fd : keep) {
    if (static_cast<unsigned>(fd) > from) close_range(from, fd - 1, 0);
    from = fd + 1;
  }
  close_range(from, ~0U, 0);
}

// The child: drops to the user (root's own jobs stay root's) and writes what the pipe brings; its
// fault goes to the root side through report.
[[noreturn]] void RunUserSide(const User& user, int folder, int pipeIn, int report,
                              JobNaming naming, const std::string& path) {
  KeepOnly({folder, pipeIn, report});
  int code = 0;
  try {
    if (user.uid != 0) BecomeUser(user);
    umask(077);
    WriteJob(folder, pipeIn, naming, path, report);
  } catch (const SpoolFault& fault) {
    std::string line = "ERROR: tarvelo: " + fault.message + "\n";
    (void)!write(report, line.data(), line.size());
    code = ExitCodeOf(fault);
  }
  _exit(code);
}

// Waits until fd is ready for events or the child has ended (fd < 0: only the latter); false
// when neither came within the bound.
bool WaitFor(int fd, short events, int pidFd, int seconds) {
  pollfd p[2] = {{pidFd, POLLIN, 0}, {fd, events, 0}};
  int n;
  do n = poll(p, fd >= 0 ? 2 : 1, seconds * 1000);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

// The writing child, seen from the root side.
class Writer {
 public:
  Writer(pid_t pid, int pidFd) : pid_(pid), pidFd_(pidFd) {}
  ~Writer() { End(); }
  int pidFd() const { return pidFd_.get(); }

  // Kills the child. One the kernel cannot reap within the bound (blocked in a hung file system)
  // is left to init: the job must not wait for it.
  void End(int seconds = 5) {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    if (WaitFor(-1, 0, pidFd_.get(), seconds)) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  // The child's wait status once it has ended by itself.
  int Reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_;
  Fd pidFd_;
};

// The root side: reads the job from CUPS and hands it to the child through a pipe. Waiting for
// CUPS is not the child's stall; a child that takes no piece, or does not end after the last one,
// within the bound is ended and the job is retried.
int RunJobAsUser(const User& user, int folder, int data, const JobNaming& naming,
                 const std::string& path) {
  int pipeFds[2], reportFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) FailErrno("pipe");
  Fd pipeIn(pipeFds[0]), pipeOut(pipeFds[1]);
  if (pipe2(reportFds, O_CLOEXEC | O_NONBLOCK) != 0) FailErrno("pipe");
  Fd reportIn(reportFds[0]), reportOut(reportFds[1]);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) FailErrno("fork");
  if (pid == 0) RunUserSide(user, folder, pipeIn.get(), reportOut.get(), naming, path);
  pipeIn.reset();
  reportOut.reset();
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidFd < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FailErrno("pidfd_open");
  }
  Writer writer(pid, pidFd);
  fcntl(pipeOut.get(), F_SETFL, O_NONBLOCK);
  const char* stall = TestSetting("TARVELO_BACKEND_STALL_SECONDS");
  const int limit = stall != nullptr ? std::atoi(stall) : kStallSeconds;

  bool stalled = false;
  std::vector<char> buf(1 << 16);
  for (bool open = true; open && !stalled;) {
    ssize_t got = read(data, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailErrno("read the job");
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = WriteSome(pipeOut.get(), buf.data() + done, got - done);
      if (put >= 0) {
        done += put;
        continue;
      }
      // The child ended early (its own fault, reported by it) or cannot take more yet.
      if (errno == EPIPE) {
        open = false;
        break;
      }
      if (errno != EAGAIN) FailErrno("hand the job over");
      if (!WaitFor(pipeOut.get(), POLLOUT, writer.pidFd(), limit)) {
        stalled = true;
        break;
      }
    }
  }
  pipeOut.reset();
  if (!stalled) stalled = !WaitFor(-1, 0, writer.pidFd(), limit);
  int status = 0;
  if (stalled) {
    writer.End();
  } else {
    status = writer.Reap();
  }
  ssize_t got = read(reportIn.get(), buf.data(), buf.size());
  std::string report(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
  if (TakeNamedLine(report)) {
    // Delivered: whatever failed afterwards (the folder's sync, a stall, the child's end) is
    // only worth a warning, since a retry would land a second copy.
    unlinkat(folder, naming.Hidden(pid).c_str(), 0);
    const bool failed = stalled || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    std::fputs(ErrorsAsWarnings(report).c_str(), stderr);
    if (failed) {
      std::fprintf(stderr, "WARNING: tarvelo: the job was delivered; %s afterwards\n",
                   stalled ? "the writer stalled" : "a fault came");
    }
    return 0;
  }
  std::fputs(report.c_str(), stderr);
  if (stalled || !WIFEXITED(status)) {
    // Nothing of the ended child may stay: an unnamed file went with it, a hidden one goes here.
    unlinkat(folder, naming.Hidden(pid).c_str(), 0);
    std::fprintf(stderr, "ERROR: tarvelo: writing the job as %s %s; it will be tried again\n",
                 user.name.c_str(),
                 stalled ? ("made no progress for " + std::to_string(limit) + " s").c_str()
                         : "was ended by a signal");
    return kBackendRetry;
  }
  return WEXITSTATUS(status);
}

int RunJob(int argc, char** argv) {
  const char* uri = std::getenv("DEVICE_URI");
  std::string ns = NamespaceFromUri(uri != nullptr ? uri : argv[0]);
  User user = LookUpUser(argv[2]);
  JobNaming naming{static_cast<std::uint64_t>(std::time(nullptr)),
                   std::strtoull(argv[1], nullptr, 10), argv[3], user.fullName};
  if (geteuid() != 0) Refuse("the backend must run as root to write for " + user.name);

  // The job's file is opened while the backend can still read it.
  Fd file(argc == 7 ? open(argv[6], O_RDONLY | O_CLOEXEC) : -1);
  if (argc == 7 && file.get() < 0) FailErrno(std::string("open ") + argv[6]);
  int data = argc == 7 ? file.get() : STDIN_FILENO;

  const char* env = TestSetting("TARVELO_COMMON_APPDATA");
  std::string common = env != nullptr ? env : TARVELO_COMMON_APPDATA_DEFAULT;
  umask(022);
  const std::string path = tarvelo::spool::TreeBelow(common, ns, user.name).userFolder;
  Fd folder;
  {
    Fd nsLevel(tarvelo::printer::OpenNamespaceLevel(common, ns));
    std::string moved;
    folder.reset(tarvelo::printer::OpenUserFolder(nsLevel.get(), user.name, user.uid, user.gid,
                                                  path, &moved));
    if (!moved.empty()) {
      std::fprintf(stderr, "WARNING: tarvelo: %s was no private folder of %s; moved aside to %s\n",
                   path.c_str(), user.name.c_str(), moved.c_str());
    }
  }
  return RunJobAsUser(user, folder.get(), data, naming, path + "/");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Device discovery.
    std::puts("direct tarvelo \"Unknown\" \"tarvelo (PDF)\"");
    return 0;
  }
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return kBackendFailed;
  }
  // A child that ends early must not end the root side with it.
  signal(SIGPIPE, SIG_IGN);
  try {
    return RunJob(argc, argv);
  } catch (const SpoolFault& fault) {
    Report(fault);
    return ExitCodeOf(fault);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: tarvelo: %s\n", e.what());
  }
  return kBackendCancel;
}
