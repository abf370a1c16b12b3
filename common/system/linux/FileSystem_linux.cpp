/*
 * Tests, creates, renames and removes files and folders through POSIX calls on UTF-8 paths.
 * Failures come back as false, with no exception of its own. The two creating functions ignore
 * what mkdir returns and judge by the state of the folder afterwards, so a folder that exists
 * already counts as success.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/Text.h"
#include "system/FileSystem.h"

namespace tarvelo {

namespace {

bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Every ancestor of path that is missing, outermost first.
std::vector<std::string> MissingAncestors(const std::string& path) {
  // Walks upwards until a level exists: for "/a/b/c" with only "/a" present it gives "/a/b". The
  // path itself is left to the caller, and the root is never listed.
  std::vector<std::string> missing;
  std::string current = path;
  for (;;) {
    size_t slash = current.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    current = StripTrailingSlashes(current.substr(0, slash));
    if (IsDir(current)) break;
    missing.insert(missing.begin(), current);
  }
  return missing;
}

}  // namespace

bool DirectoryExists(const std::u16string& path) {
  return IsDir(ToUtf8(path));
}

bool FileExists(const std::u16string& path) {
  struct stat st {};
  return stat(ToUtf8(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::u16string& path) {
  std::string dir = StripTrailingSlashes(ToUtf8(path));
  if (dir.empty()) return false;
  // Outermost first, since mkdir makes one level only. If another process makes a level meanwhile,
  // the next mkdir still works.
  for (const auto& level : MissingAncestors(dir)) mkdir(level.c_str(), 0777);
  mkdir(dir.c_str(), 0777);
  return IsDir(dir);
}

bool ForceSpoolDirectory(const std::u16string& spoolDir) {
  std::string dir = StripTrailingSlashes(ToUtf8(spoolDir));
  if (dir.empty()) return false;
  // The last level only: without the level above, mkdir fails and nothing is made.
  mkdir(dir.c_str(), 0700);
  // An existing folder passes only if it meets the same rule as a new one.
  return IsOwnSpoolFolder(spoolDir);
}

bool IsOwnSpoolFolder(const std::u16string& dir) {
  struct stat st {};
  // A trailing slash would make lstat follow a symbolic link, hence the stripping. The mask 077
  // lets mode 0700 pass but not 0750.
  return lstat(StripTrailingSlashes(ToUtf8(dir)).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool MayMakeSpoolFolder(const std::u16string& dir) {
  const std::string path = StripTrailingSlashes(ToUtf8(dir));
  const size_t slash = path.rfind('/');
  // The level above: "x" gives ".", "/x" gives "/", "/a/x" gives "/a".
  const std::string level = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
  struct stat st {};
  if (stat(level.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return true;
  return access(level.c_str(), W_OK | X_OK) == 0;
}

bool RenameFile(const std::u16string& from, const std::u16string& to) {
  // The kernel checks for an existing target and renames in one step, so no file can slip in
  // between.
  return renameat2(AT_FDCWD, ToUtf8(from).c_str(), AT_FDCWD, ToUtf8(to).c_str(),
                   RENAME_NOREPLACE) == 0;
}

bool RemoveFile(const std::u16string& path) {
  return unlink(ToUtf8(path).c_str()) == 0;
}

}  // namespace tarvelo
