#pragma once
// The few file-system operations the programs need. An operation that can fail returns the
// system's error (empty on success), which ErrorText turns into text.
#include <string>
#include <system_error>

namespace tarvelo {

bool DirectoryExists(const std::u16string& path);
bool FileExists(const std::u16string& path);

// Creates the folder with every missing parent; no error when it exists afterwards.
[[nodiscard]] std::error_code ForceDirectories(const std::u16string& path);

// Makes the user's own spool folder, the last level of spoolDir, when it is missing, private to
// the user: Windows a protected DACL of full control for the user, SYSTEM and the administrators
// (false when that cannot be built), Linux 0700. The levels above it are never made: they belong
// to the printing component's setup, and without them nothing is made. No error only when the
// folder is then IsOwnSpoolFolder (one that is there but not the user's own: "operation not
// permitted").
[[nodiscard]] std::error_code ForceSpoolDirectory(const std::u16string& spoolDir);

// A real folder (no link, junction or file) owned by the user this process runs as and, on Linux,
// open to nobody else (no access bits for group or others). Any other entry of that name is
// treated as missing: it may have been planted to read or redirect the user's jobs.
bool IsOwnSpoolFolder(const std::u16string& dir);

// Whether this process is the one to make dir: the level above it is a folder it may write (a
// test's or a private installation's). False when that level is missing or may not be written by
// this process (the system's spool levels, where the printing component makes the users'
// folders): the caller waits for the folder. Something else in place of that level is a broken
// tree that no waiting mends: true, so that the failure to make the folder is reported.
bool MayMakeSpoolFolder(const std::u16string& dir);

// Renames a file; never replaces an existing target.
[[nodiscard]] std::error_code RenameFile(const std::u16string& from, const std::u16string& to);

[[nodiscard]] std::error_code RemoveFile(const std::u16string& path);

}  // namespace tarvelo
