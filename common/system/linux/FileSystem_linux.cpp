/*
 * Queries, makes, renames and removes files and folders through direct system calls, converting
 * each UTF-16 path to UTF-8 first. Operations that change something return an empty error_code on
 * success. The queries return a bare bool, so a failed stat reads as no. A spool folder must also
 * pass a check of owner and mode, where an ordinary one need only exist.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/Text.h"
#include "system/ErrorText.h"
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
  // For /a/b/c with only /a present, /a/b is added and the walk stops at /a; path itself is never
  // in the list.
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

std::error_code ForceDirectories(const std::u16string& path) {
  std::string dir = StripTrailingSlashes(ToUtf8(path));
  if (dir.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::error_code failed;
  for (const auto& level : MissingAncestors(dir)) {
    if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST && !failed) failed = LastSystemError();
  }
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST && !failed) failed = LastSystemError();
  // The final state decides, not the mkdir results: a folder made meanwhile by another process is
  // success, while a plain file at dir, which mkdir reports as EEXIST, ends as not_a_directory.
  if (IsDir(dir)) return {};
  return failed ? failed : std::make_error_code(std::errc::not_a_directory);
}

std::error_code ForceSpoolDirectory(const std::u16string& spoolDir) {
  std::string dir = StripTrailingSlashes(ToUtf8(spoolDir));
  if (dir.empty()) return std::make_error_code(std::errc::invalid_argument);
  // The last level only: without the level above, mkdir fails and nothing is made.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return LastSystemError();
  // EEXIST passes the test above, so whatever already stood under this name is judged here.
  if (!IsOwnSpoolFolder(spoolDir)) return std::make_error_code(std::errc::operation_not_permitted);
  return {};
}

bool IsOwnSpoolFolder(const std::u16string& dir) {
  struct stat st {};
  // The slashes must go first, since a trailing one would make lstat follow a link instead of
  // refusing it. Any group or other permission fails the mask: 0750 & 077 is 050.
  return lstat(StripTrailingSlashes(ToUtf8(dir)).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool MayMakeSpoolFolder(const std::u16string& dir) {
  const std::string path = StripTrailingSlashes(ToUtf8(dir));
  const size_t slash = path.rfind('/');
  const std::string level = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
  struct stat st {};
  if (stat(level.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return true;
  return access(level.c_str(), W_OK | X_OK) == 0;
}

std::error_code RenameFile(const std::u16string& from, const std::u16string& to) {
  // RENAME_NOREPLACE makes an existing target fail the call with EEXIST instead of being
  // overwritten.
  if (renameat2(AT_FDCWD, ToUtf8(from).c_str(), AT_FDCWD, ToUtf8(to).c_str(), RENAME_NOREPLACE) !=
      0) {
    return LastSystemError();
  }
  return {};
}

std::error_code RemoveFile(const std::u16string& path) {
  if (unlink(ToUtf8(path).c_str()) != 0) return LastSystemError();
  return {};
}

}  // namespace tarvelo
