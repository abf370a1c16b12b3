// tarvelo's CUPS backend: writes each job of the queue into the spool folder of the user who
// printed it, <common data>/tarvelo/<namespace>/<user>/, where that user's watcher picks it up.
// CUPS runs it as root (mode 0700); it does the root-only steps first and writes as the user.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "JobName.h"

namespace {

using tarvelo::printer::JobFileName;
using tarvelo::printer::JobPrefix;

// Exit codes of the backend interface: a usage fault, and the one that cancels the job but leaves
// the queue enabled for everyone else.
constexpr int kBackendFailed = 1;
constexpr int kBackendCancel = 5;

constexpr std::string_view kUriScheme = "tarvelo:";
// How many prefixes a job tries before it gives up on finding a free name.
constexpr unsigned kNameAttempts = 100;

struct JobError {
  std::string message;
};

[[noreturn]] void Fail(std::string message) {
  throw JobError{std::move(message)};
}

[[noreturn]] void FailErrno(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct User {
  std::string name;
  uid_t uid;
  gid_t gid;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The namespace is one folder level below the spool root, so it must be one plain name.
std::string NamespaceFromUri(std::string_view uri) {
  if (uri.substr(0, kUriScheme.size()) != kUriScheme) {
    Fail("device URI \"" + std::string(uri) + "\" is not tarvelo:/<namespace>");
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
    if (lo < 0) Fail("device URI \"" + std::string(uri) + "\" has a bad %-escape");
    ns += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (ns.empty() || ns == "." || ns == ".." || ns.find('/') != std::string::npos ||
      ns.find('\0') != std::string::npos) {
    Fail("device URI \"" + std::string(uri) + "\" names no usable namespace");
  }
  return ns;
}

// The user's name is the last folder level, so it must be one plain, visible name.
User LookUpUser(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) {
    Fail("user name \"" + name + "\" cannot name a spool folder");
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? size : 16384);
  passwd pw{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found)) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (rc != 0 || found == nullptr) Fail("unknown user \"" + name + "\"");
  return User{pw.pw_name, pw.pw_uid, pw.pw_gid};
}

// A shared level above the users' folders: sticky and writable for all, like /tmp, so that every
// user can add a folder of their own and none can remove another's.
int OpenOrCreateLevel(int parent, const std::string& name, const std::string& path) {
  if (mkdirat(parent, name.c_str(), 01777) != 0 && errno != EEXIST) FailErrno("mkdir " + path);
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) FailErrno("open folder " + path);
  return fd;
}

// From here on the job can reach nothing the user could not reach.
void BecomeUser(const User& user) {
  if (initgroups(user.name.c_str(), user.gid) != 0) FailErrno("initgroups " + user.name);
  if (setresgid(user.gid, user.gid, user.gid) != 0) FailErrno("setresgid");
  if (setresuid(user.uid, user.uid, user.uid) != 0) FailErrno("setresuid");
  uid_t r, e, s;
  if (getresuid(&r, &e, &s) != 0 || r != user.uid || e != user.uid || s != user.uid) {
    Fail("the user ids did not change to " + user.name);
  }
  if (setuid(0) == 0 || seteuid(0) == 0)
    Fail("root could be regained after dropping to " + user.name);
}

int OpenOrCreateUserFolder(int parent, const User& user, const std::string& path) {
  if (mkdirat(parent, user.name.c_str(), 0700) != 0 && errno != EEXIST) FailErrno("mkdir " + path);
  int fd = openat(parent, user.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) FailErrno("open folder " + path + " (it must be a real folder)");
  struct stat st {};
  if (fstat(fd, &st) != 0) FailErrno("stat " + path);
  if (!S_ISDIR(st.st_mode) || st.st_uid != user.uid) {
    close(fd);
    Fail(path + " is not a folder owned by " + user.name);
  }
  return fd;
}

// A job without a byte (a filter before us failed) is no document; it never reaches the folder.
void CopyAll(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (bool empty = true;;) {
    ssize_t got = read(from, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailErrno("read the job");
    if (got == 0 && empty) Fail("the job is empty");
    if (got == 0) return;
    empty = false;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buf.data() + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) FailErrno("write the job");
      done += put;
    }
  }
}

struct JobNaming {
  std::uint64_t now;
  std::uint64_t jobId;
  std::string title;
  std::string Prefix(unsigned attempt) const { return JobPrefix(now, jobId, attempt); }
  std::string Name(unsigned attempt) const { return JobFileName(Prefix(attempt), title); }
};

// Gives the complete, still open file its ".ps" name; a name that exists gets another prefix.
// The writer closes the file only afterwards, so the watcher's close-write comes after the name.
template <typename Publish>
std::string PublishUnderFreeName(const JobNaming& naming, Publish publish) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = naming.Name(attempt);
    if (publish(name) == 0) return name;
    if (errno != EEXIST) FailErrno("name the job " + name);
  }
  Fail("no free name for the job");
}

void WriteJob(int folder, int data, const JobNaming& naming, const std::string& path) {
  Fd file(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() >= 0) {
    CopyAll(data, file.get());
    if (fsync(file.get()) != 0) FailErrno("fsync the job");
    std::string self = "/proc/self/fd/" + std::to_string(file.get());
    PublishUnderFreeName(naming, [&](const std::string& name) {
      return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    });
    return;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR) FailErrno("create the job in " + path);

  // File systems without unnamed files: a hidden name that no "*.ps" search sees, renamed while
  // still open.
  std::string hidden = "." + naming.Prefix(0) + ".part";
  Fd part(
      openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (part.get() < 0) FailErrno("create " + path + hidden);
  try {
    CopyAll(data, part.get());
    if (fsync(part.get()) != 0) FailErrno("fsync the job");
    PublishUnderFreeName(naming, [&](const std::string& name) {
      return renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    });
  } catch (...) {
    unlinkat(folder, hidden.c_str(), 0);
    throw;
  }
}

void RunJob(int argc, char** argv) {
  JobNaming naming{static_cast<std::uint64_t>(std::time(nullptr)),
                   std::strtoull(argv[1], nullptr, 10), argv[3]};
  const char* uri = std::getenv("DEVICE_URI");
  std::string ns = NamespaceFromUri(uri != nullptr ? uri : argv[0]);
  User user = LookUpUser(argv[2]);

  // The job's file is opened while the backend can still read it.
  Fd file(argc == 7 ? open(argv[6], O_RDONLY | O_CLOEXEC) : -1);
  if (argc == 7 && file.get() < 0) FailErrno(std::string("open ") + argv[6]);
  int data = argc == 7 ? file.get() : STDIN_FILENO;

  const char* env = std::getenv("TARVELO_COMMON_APPDATA");
  std::string common = env != nullptr && *env != '\0' ? env : TARVELO_COMMON_APPDATA_DEFAULT;
  umask(0);
  Fd commonFd(open(common.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (commonFd.get() < 0) FailErrno("open folder " + common);
  std::string path = common + "/tarvelo";
  Fd top(OpenOrCreateLevel(commonFd.get(), "tarvelo", path));
  path += "/" + ns;
  Fd nsFd(OpenOrCreateLevel(top.get(), ns, path));
  path += "/" + user.name;

  if (geteuid() != user.uid) {
    if (geteuid() != 0) Fail("the backend must run as root to write for " + user.name);
    BecomeUser(user);
  }
  umask(077);
  Fd folder(OpenOrCreateUserFolder(nsFd.get(), user, path));
  WriteJob(folder.get(), data, naming, path + "/");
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
  try {
    RunJob(argc, argv);
    return 0;
  } catch (const JobError& e) {
    std::fprintf(stderr, "ERROR: tarvelo: %s\n", e.message.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: tarvelo: %s\n", e.what());
  }
  return kBackendCancel;
}
