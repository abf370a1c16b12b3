/*
 * Lists one folder through a system search handle, with one callback per entry and no descent into
 * subfolders.
 */
#include <windows.h>

#include "system/DirEnum.h"

namespace tarvelo {

namespace {

struct FindHandle {
  HANDLE handle;
  ~FindHandle() { FindClose(handle); }
};

}  // namespace

bool EnumerateFolder(const std::u16string& folder,
                     const std::function<void(const std::u16string& name, bool isFolder)>& fn) {
  std::wstring pattern(folder.begin(), folder.end());
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE handle = FindFirstFileW(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Made after the check, so it only closes a valid handle, also when fn throws.
  FindHandle guard{handle};
  do {
    std::wstring name(data.cFileName);
    fn(std::u16string(name.begin(), name.end()),
       (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(handle, &data));
  return true;
}

}  // namespace tarvelo
