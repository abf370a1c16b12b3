/*
 * Wraps Win32 file calls so that each outcome comes back as a bool, and builds missing folders
 * from the top down.
 */
#include <windows.h>

#include "core/Paths.h"
#include "system/FileSystem.h"

namespace tarvelo {

namespace {

// Copies unit by unit, which suffices because wchar_t is 16 bits on Windows.
std::wstring W(const std::u16string& s) {
  return std::wstring(s.begin(), s.end());
}

}  // namespace

bool DirectoryExists(const std::u16string& path) {
  DWORD attr = GetFileAttributesW(W(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::u16string& path) {
  DWORD attr = GetFileAttributesW(W(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceDirectories(const std::u16string& path) {
  std::u16string dir = path;
  while (!dir.empty() && dir.back() == PathDelim) dir.pop_back();
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  std::u16string parent = ExtractFilePath(dir);
  // A drive ("C:") is its own parent and is never created.
  if (parent.size() < dir.size()) ForceDirectories(parent);
  CreateDirectoryW(W(dir).c_str(), nullptr);
  // Existence decides, not CreateDirectoryW's result, which is also a failure when another process
  // made the folder meanwhile.
  return DirectoryExists(dir);
}

bool ForceSpoolDirectory(const std::u16string& spoolDir) {
  return ForceDirectories(spoolDir);
}

bool RenameFile(const std::u16string& from, const std::u16string& to) {
  // MoveFileW fails when the target exists, so nothing is overwritten.
  return MoveFileW(W(from).c_str(), W(to).c_str()) != 0;
}

bool RemoveFile(const std::u16string& path) {
  return DeleteFileW(W(path).c_str()) != 0;
}

}  // namespace tarvelo
