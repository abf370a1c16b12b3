#pragma once
// A temporary folder of this process's own, for a child program that must not write into the
// temporary folder that other programs share (Ghostscript's SAFER mode still lets a job write and
// delete files in the temporary folder it is given). Backends: win32/TempFolder_win.cpp,
// linux/TempFolder_linux.cpp.
#include <string>
#include <system_error>

namespace tarvelo {

class TTempFolder {
 public:
  TTempFolder() = default;
  // Removes the folder with everything in it, following no link.
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // Makes a new folder, private to the user, in the system's temporary folder; the system's error
  // when none could be made.
  [[nodiscard]] std::error_code Make();
  // Its path without a trailing separator; empty before Make.
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
};

}  // namespace tarvelo
