#include <windows.h>

#include <string>
#include <vector>

#include "TarveloHelperMutex.h"

namespace tarvelo {

namespace {

// Every handle obtained, also for a name that already existed, so that close-down closes it.
std::vector<HANDLE>& HeldHandles() {
  static std::vector<HANDLE> handles;
  return handles;
}

}  // namespace

TMutexResult CreateNamedMutex(const std::u16string& name) {
  std::wstring wide(name.begin(), name.end());
  HANDLE h = CreateMutexW(nullptr, TRUE, wide.c_str());
  DWORD error = GetLastError();
  if (h) HeldHandles().push_back(h);
  if (error == ERROR_ALREADY_EXISTS) return TMutexResult::AlreadyExists;
  return h ? TMutexResult::Created : TMutexResult::Failed;
}

void ReleaseNamedMutex() {
  for (HANDLE h : HeldHandles()) CloseHandle(h);
  HeldHandles().clear();
}

}  // namespace tarvelo
