#pragma once
// The root-owned steps on the spool tree <common data>/tarvelo/<namespace>/<user>/, shared by the
// CUPS backend (while it is root) and the package's setup program. No step follows a link: every
// level is opened below its parent's descriptor with O_NOFOLLOW.

#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace tarvelo::printer {

// Why a step failed. A refusal needs someone to change the machine (the job is cancelled); a
// passing fault (no space, quota, I/O) may be gone later (the job is retried).
struct SpoolFault {
  std::string message;
  bool passing = false;
};

[[noreturn]] void Refuse(std::string message);
// The fault errno names, passing or not as IsPassingError says.
[[noreturn]] void FailErrno(const std::string& what);
bool IsPassingError(int error);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The level `name` below parent (the spool root or a namespace level): made when missing, as a
// folder of root's with mode 0755, so that no user can add, remove or replace anything in it.
// An existing folder of root's gets mode 0755 (earlier installations made the levels 01777); a
// link, something other than a folder, or a folder of another owner is refused. path names it in
// messages. Returns an open descriptor of the level. The levels belong to whoever runs this: root
// for the backend (which refuses to run as anyone else) and the package; a user who runs the setup
// program makes the levels of a private tree that user's own, and refuses root's.
int OpenSpoolLevel(int parent, const std::string& name, const std::string& path);

// The namespace level of the tree below the common data folder (core/SpoolPaths.h), each level
// through OpenSpoolLevel below the one above. Returns an open descriptor of the namespace level.
int OpenNamespaceLevel(const std::string& common, const std::string& ns);

// The user's own folder below the namespace level: a real folder owned by the user, mode 0700.
// A missing one is made (as root, then given to the user). An entry of that name that is anything
// else (a link, a file, a folder of another owner or with wider access) is moved aside to a hidden
// name in the namespace level, whose name is stored in *movedAside, and a fresh folder is made.
// Returns an open descriptor of the folder.
int OpenUserFolder(int nsLevel, const std::string& user, uid_t uid, gid_t gid,
                   const std::string& path, std::string* movedAside);

}  // namespace tarvelo::printer
