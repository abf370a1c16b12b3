#pragma once
// One job's file in the user's spool folder: written under a hidden temporary name, then given its
// ".ps" name without replacing anything, so that it appears complete or not at all.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/Win32Support_p.h"

namespace tarvelo::printer {

class JobFile {
 public:
  JobFile() = default;
  ~JobFile();  // a file not committed is removed
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // Creates the job's hidden file in the folder whose handle it keeps (folderPath, without a
  // trailing separator, names it in messages); everything after goes through that handle. false
  // with GetLastError set.
  bool Create(win::UniqueHandle folder, const std::u16string& folderPath, DWORD jobId);
  // Appends data; on failure nothing of it stays in the file (written is 0), so the same piece can
  // be tried again; broken() tells when even that could not be undone.
  bool Write(const BYTE* data, DWORD bytes, DWORD* written);
  std::uint64_t size() const { return size_; }
  bool broken() const { return broken_; }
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
  win::UniqueHandle folderHandle_;
  std::u16string folder_;
  std::u16string path_;
  std::uint64_t size_ = 0;
  bool broken_ = false;
};

}  // namespace tarvelo::printer
