#pragma once
// One job's file in the user's spool folder: written under a hidden temporary name, then given its
// ".ps" name without replacing anything, so that it appears complete or not at all.
#include <windows.h>

#include <string>

#include "core/Win32Support_p.h"

namespace tarvelo::printer {

class JobFile {
 public:
  JobFile() = default;
  ~JobFile();  // a file not committed is removed
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // Creates the job's hidden file in folder (no trailing separator); false with GetLastError set.
  bool Create(const std::u16string& folder, DWORD jobId);
  bool Write(const BYTE* data, DWORD bytes, DWORD* written);
  // Flushes the file and gives it the job's name (another prefix when the name is taken), then
  // sets its last-write time, so that a watch for last-write changes sees the finished name.
  // false with GetLastError set: the file is gone.
  bool Commit(const std::u16string& title, DWORD jobId);
  // Removes the file (also when its folder was moved meanwhile).
  void Discard();
  // The name it was given by Commit.
  const std::u16string& path() const { return path_; }

 private:
  win::UniqueHandle file_;
  std::u16string folder_;
  std::u16string path_;
};

}  // namespace tarvelo::printer
