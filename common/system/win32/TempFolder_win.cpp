/*
 * Makes a uniquely named folder below the user's temporary path and deletes it with its contents
 * when the object ends. Make stores the path only after the folder is created, and the destructor
 * works from that stored path. Failures during the deletion are ignored.
 */
#include <windows.h>

#include <string>

#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"
#include "system/TempFolder.h"

namespace tarvelo {

namespace {

// Removes a folder's contents and the folder; a link or junction is removed as itself, never
// entered.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      // Windows refuses to delete a read-only entry, so the attribute is cleared first.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      }
      if (folder && !link) {
        RemoveTree(path);
      } else if (folder) {
        // Removes the link alone; what it points to keeps its contents.
        RemoveDirectoryW(path.c_str());
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // Succeeds only on an empty folder, so an entry that could not be deleted keeps its parents too.
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

std::error_code TTempFolder::Make() {
  wchar_t base[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0) return LastSystemError();
  // When the buffer is too small, n is the size needed and base holds no usable path.
  if (n > MAX_PATH) return std::make_error_code(std::errc::filename_too_long);
  std::wstring dir = base;
  if (!dir.ends_with(L'\\')) dir += L'\\';
  // The user's temporary folder is the user's alone; a name that exists is never taken over.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // Process 1234 at tick 5000 tries "tarvelo-1234-5000", then "tarvelo-1234-5001" if the tick
    // has not moved.
    const std::wstring path = dir + L"tarvelo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount() + attempt);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = win::FromWide(path.c_str());
      return {};
    }
    // Only a name collision is worth another try.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return LastSystemError();
  }
  return std::make_error_code(std::errc::file_exists);
}

TTempFolder::~TTempFolder() {
  if (!path_.empty()) RemoveTree(win::Wide(path_));
}

}  // namespace tarvelo
