#pragma once
// The platform half of Programs.cpp: where the built programs lie, and the per-user folders that
// a test installation hands to its programs.
#include <filesystem>
#include <string>
#include <vector>

#include "Programs.h"

namespace tarvelo::test::detail {

// The build's program folder as this process sees it.
std::filesystem::path BinDir();

struct UserDirs {
  std::u16string commonAppData;  // without trailing separator
  std::u16string appData;        // without trailing separator
  Env env;                       // what the programs need to find these folders
};
// Prepares the folders below root (Linux) or names the real ones (Windows).
UserDirs PrepareUserDirs(const std::filesystem::path& root);

// Makes <commonAppData>/tarvelo/<ns>/ as the platform's setup does; throws when it cannot.
void MakeSpoolLevels(const std::u16string& commonAppData, const std::u16string& ns);

// A hard link where the file system allows it (a program must not be a symbolic link: it finds
// its installation through its own path), else a copy.
void PlaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the kind's Ghostscript at program, whose folder exists and holds no Ghostscript (not None).
void PlaceGhostscript(Ghostscript kind, const std::filesystem::path& program);

// Linux: the visible X windows captioned exactly so, of that process (pid 0: of any).
std::vector<std::string> VisibleWindows(const std::string& caption, long pid);

}  // namespace tarvelo::test::detail
