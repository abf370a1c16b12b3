#pragma once
// The few file-system operations the programs need.
#include <string>

namespace tarvelo {

bool DirectoryExists(const std::u16string& path);
bool FileExists(const std::u16string& path);

// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::u16string& path);

// The spool directory's creation: the user's folder private to the user. Windows: the levels
// above are never made; the user's folder only where the level right above lets this user add
// one (a test or private installation; an installation's printing component makes it), with a
// protected DACL of full control for the user, SYSTEM and the administrators. Linux: levels above
// sticky and world-writable; the user's folder 0700. True only when the folder is then
// IsOwnSpoolFolder.
bool ForceSpoolDirectory(const std::u16string& spoolDir);

// A real folder (no link, junction or file) owned by the user this process runs as and, on Linux,
// open to nobody else (no access bits for group or others). Any other entry of that name is
// treated as missing: it may have been planted to read or redirect the user's jobs.
bool IsOwnSpoolFolder(const std::u16string& dir);

// False when the nearest existing level above dir may not be written by this process (the
// system's spool levels, where the printing component makes the users' folders). Windows: the
// level right above, false while it is missing.
bool MayMakeSpoolFolder(const std::u16string& dir);

// Renames a file; never replaces an existing target. True on success.
bool RenameFile(const std::u16string& from, const std::u16string& to);

bool RemoveFile(const std::u16string& path);

}  // namespace tarvelo
