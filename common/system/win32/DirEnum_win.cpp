/*
 * Lists one folder level, handing each entry to the callback while the search is still open.
 */
#include <windows.h>

#include "core/Win32Support_p.h"
#include "system/DirEnum.h"
#include "system/ErrorText.h"

namespace tarvelo {

std::error_code EnumerateFolder(
    const std::u16string& folder,
    const std::function<void(const std::u16string& name, bool isFolder)>& fn) {
  // The folder must end in a separator: "C:\in\" becomes "C:\in\*".
  const std::wstring pattern = win::Wide(folder) + L'*';
  WIN32_FIND_DATAW data;
  const win::TUniqueHandle<FindClose> find(FindFirstFileW(pattern.c_str(), &data));
  if (!find) return LastSystemError();
  do {
    // "." and ".." are passed on too, as folders.
    fn(win::FromWide(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(find.Get(), &data));
  return {};
}

}  // namespace tarvelo
