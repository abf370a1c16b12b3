#include <windows.h>

#include "core/Win32Support_p.h"
#include "system/ClaimHold.h"
#include "system/ErrorText.h"
#include "system/FileSystem.h"

// The holder keeps the file open sharing reading only: Ghostscript can read it, but no one can
// rename or delete it, which needs access that the holder does not share.

namespace tarvelo {

std::error_code TClaimHold::Hold(const std::u16string& path) {
  Release();
  HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastSystemError();
  handle_ = reinterpret_cast<intptr_t>(h);
  return {};
}

void TClaimHold::Release() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::error_code TClaimHold::Dispose(const std::u16string& path, const std::u16string& asideName) {
  // The hold shares no deletion, not even with its holder; opening it with deletion access
  // instead would keep Ghostscript, which shares none either, from reading the job.
  Release();
  std::error_code removed = RemoveFile(path);
  if (removed && (!RenameFile(path, asideName) || !FileExists(path))) removed.clear();
  return removed;
}

bool IsClaimHeld(const std::u16string& path) {
  HANDLE h = CreateFileW(win::Wide(path).c_str(), DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace tarvelo
