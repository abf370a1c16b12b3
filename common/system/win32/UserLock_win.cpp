/*
 * Takes a per-user lock by locking one byte of a file in the user's local application data.
 * TryTake has Attempt find or make the folder, open the file and lock it without waiting, then
 * keeps the open handle. That handle is the lock: Release closes it, and the file itself stays
 * behind. Failures travel through the thread's last error until TryTake turns them into text.
 */
#include <shlobj.h>
#include <windows.h>

#include "core/Text.h"
#include "core/Win32Support_p.h"
#include "system/ErrorText.h"
#include "system/LockName_p.h"
#include "system/PrivateFolder_p.h"
#include "system/UserLock.h"

namespace tarvelo {

namespace {

using namespace win;

std::wstring ProcessUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  // Room for the structure and the longest SID behind it, so one call is enough.
  BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// %LOCALAPPDATA%\tarvelo (never roamed: a lock belongs to this machine), made private to the
// user when missing. "" with GetLastError set when it cannot be had.
std::wstring LockFolder() {
  wchar_t local[MAX_PATH] = {};
  const HRESULT found =
      SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
  if (FAILED(found)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  const std::wstring dir = std::wstring(local) + L"\\tarvelo";
  const std::u16string dir16(dir.begin(), dir.end());
  // An existing folder is used as it is. An empty SID makes CreatePrivateFolder fail with
  // ERROR_INVALID_SID, which ends up in the failure text.
  if (!CreatePrivateFolder(dir16, ProcessUserSid(), false) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return {};
  }
  return dir;
}

TLockTry Attempt(const std::u16string& name, HANDLE& file) {
  const std::wstring dir = LockFolder();
  if (dir.empty()) return TLockTry::Failed;
  const std::string fileName = LockFileName(ToUtf8(name));
  const std::wstring path = dir + L"\\" + std::wstring(fileName.begin(), fileName.end());
  // Shared: a virus scanner or indexer that opens the file must not look like a holder.
  HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return TLockTry::Failed;
  OVERLAPPED at{};
  // Locks byte 0 only; the file may be empty, as Windows allows locks past the end.
  if (!LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // Saved first, because CloseHandle may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(lock);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return TLockTry::Busy;
    SetLastError(error);
    return TLockTry::Failed;
  }
  file = lock;
  return TLockTry::Taken;
}

}  // namespace

TLockTry TUserLock::TryTake(const std::u16string& name) {
  // One object holds one lock: while it is held, no new attempt is made, whatever the name.
  if (Held()) return TLockTry::Taken;
  failure_.clear();
  HANDLE file = nullptr;
  const TLockTry result = Attempt(name, file);
  if (result == TLockTry::Taken) handle_ = reinterpret_cast<intptr_t>(file);
  // Reads the error Attempt left, so no other system call may come in between.
  if (result == TLockTry::Failed) failure_ = name + u": " + ErrorText(LastSystemError());
  return result;
}

void TUserLock::Release() {
  if (!Held()) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

}  // namespace tarvelo
