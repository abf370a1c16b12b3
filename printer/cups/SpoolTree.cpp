#include "SpoolTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/SpoolName.h"
#include "core/SpoolPaths.h"

namespace tarvelo::printer {

void Refuse(std::string message) {
  throw SpoolFault{std::move(message), false};
}

bool IsPassingError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case ENOMEM:
    case ENFILE:
    case EMFILE:
    case EAGAIN:
    case ETIMEDOUT:
    case ESTALE:
      return true;
    default:
      return false;
  }
}

void FailErrno(const std::string& what) {
  // Saved first, since building the message may change errno.
  int error = errno;
  throw SpoolFault{what + ": " + std::strerror(error), IsPassingError(error)};
}

namespace {

// O_NOFOLLOW covers just the last path component, so these flags go with a single name below an
// open parent.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct stat StatOf(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) FailErrno("stat " + path);
  return st;
}

// ELOOP: the entry is a link (O_NOFOLLOW); ENOTDIR: it is no folder.
bool IsWrongKind(int error) {
  return error == ELOOP || error == ENOTDIR;
}

bool IsUnsupported(int error) {
  return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// Renames name to a fresh hidden name in the same folder (user names beginning with "." are
// refused, so the moved entry can never be taken for a user's folder).
std::string MoveAside(int level, const std::string& name, const std::string& path) {
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  std::string hidden;
  const bool moved = spool::TryFreeNames([&](unsigned attempt) {
    hidden = spool::MovedAsideName(name, now, attempt);
    int rc = renameat2(level, name.c_str(), level, hidden.c_str(), RENAME_NOREPLACE);
    // Plain renameat can replace an existing target, so the fallback looks for one itself; without
    // following links, even a dangling link counts as taken.
    if (rc != 0 && IsUnsupported(errno)) {
      // Only root writes in the level, so a name that is free now stays free.
      struct stat st {};
      if (fstatat(level, hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return spool::NameTry::Taken;
      rc = renameat(level, name.c_str(), level, hidden.c_str());
    }
    if (rc == 0) return spool::NameTry::Done;
    if (errno == EEXIST) return spool::NameTry::Taken;
    if (IsPassingError(errno)) FailErrno("move " + path + " aside");
    Refuse(path + " is not a private folder of its user and cannot be moved aside: " +
           std::strerror(errno));
  });
  if (!moved) Refuse("no free name to move " + path + " aside");
  return hidden;
}

}  // namespace

int OpenSpoolLevel(int parent, const std::string& name, const std::string& path) {
  Fd fd(openat(parent, name.c_str(), kDirFlags));
  if (fd.get() < 0 && errno == ENOENT) {
    // EEXIST means someone else made the entry meanwhile; it is opened and checked like an old
    // one.
    if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) FailErrno("mkdir " + path);
    fd.reset(openat(parent, name.c_str(), kDirFlags));
  }
  if (fd.get() < 0 && IsWrongKind(errno)) {
    Refuse(path + " is a link or not a folder; it must be a folder of root's");
  }
  if (fd.get() < 0) FailErrno("open folder " + path);
  struct stat st = StatOf(fd.get(), path);
  const uid_t self = geteuid();
  if (st.st_uid != self) {
    Refuse(path + " belongs to user id " + std::to_string(st.st_uid) + ", not to " +
           (self == 0 ? std::string("root") : "user id " + std::to_string(self)));
  }
  // Also repairs a new folder whose mode the umask cut, such as 0700 under 077; the mask 07777
  // makes a leftover sticky bit count as a difference.
  if ((st.st_mode & 07777) != 0755 && fchmod(fd.get(), 0755) != 0) FailErrno("chmod " + path);
  // The caller now owns the descriptor and must close it.
  return fd.release();
}

int OpenNamespaceLevel(const std::string& common, const std::string& ns) {
  const spool::TreePathsUtf8 tree = spool::TreeBelow(common, ns);
  // The common data folder itself is the system's and may be a link (/var/spool on some systems).
  Fd commonFd(open(common.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (commonFd.get() < 0) FailErrno("open folder " + common);
  Fd top(OpenSpoolLevel(commonFd.get(), std::string(spool::kTreeName), tree.top));
  return OpenSpoolLevel(top.get(), ns, tree.nsLevel);
}

int OpenUserFolder(int nsLevel, const std::string& user, uid_t uid, gid_t gid,
                   const std::string& path, std::string* movedAside) {
  // Each round returns a folder, throws, or leaves the name to be tried afresh after a move or a
  // lost race; the bound keeps a name that is taken again and again from looping forever.
  // *movedAside stays untouched when nothing was moved.
  for (int round = 0; round < 3; ++round) {
    Fd fd(openat(nsLevel, user.c_str(), kDirFlags));
    if (fd.get() >= 0) {
      struct stat st = StatOf(fd.get(), path);
      // Any group or other bit disqualifies the folder: 0750 & 077 is 050, so it is moved aside,
      // not tightened.
      if (st.st_uid == uid && (st.st_mode & 077) == 0) {
        return fd.release();
      }
    } else if (errno == ENOENT) {
      // Made as root and handed over only through the descriptor of the folder just made.
      if (mkdirat(nsLevel, user.c_str(), 0700) != 0) {
        // The entry appeared after the open above, so the next round inspects it.
        if (errno == EEXIST) continue;
        FailErrno("mkdir " + path);
      }
      fd.reset(openat(nsLevel, user.c_str(), kDirFlags));
      if (fd.get() < 0) FailErrno("open folder " + path);
      if (fchown(fd.get(), uid, gid) != 0 || fchmod(fd.get(), 0700) != 0) {
        FailErrno("give " + path + " to " + user);
      }
      return fd.release();
    } else if (!IsWrongKind(errno)) {
      FailErrno("open folder " + path);
    }
    *movedAside = MoveAside(nsLevel, user, path);
  }
  Refuse("no private folder could be made at " + path);
}

}  // namespace tarvelo::printer
