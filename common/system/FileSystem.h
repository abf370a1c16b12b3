#pragma once
// The few file-system operations the programs need.
#include <string>

namespace tarvelo {

bool DirectoryExists(const std::u16string& path);
bool FileExists(const std::u16string& path);

// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::u16string& path);

// The spool directory's creation. Windows: ForceDirectories. Linux: levels above the user's own
// folder are created sticky and world-writable; the user's folder (the last level) 0700 and owned
// by the user, else false.
bool ForceSpoolDirectory(const std::u16string& spoolDir);

// Renames a file; never replaces an existing target. True on success.
bool RenameFile(const std::u16string& from, const std::u16string& to);

bool RemoveFile(const std::u16string& path);

}  // namespace tarvelo
