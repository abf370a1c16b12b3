#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/Text.h"
#include "system/DirEnum.h"
#include "system/ErrorText.h"

namespace tarvelo {

namespace {

struct DirHandle {
  DIR* dir;
  ~DirHandle() { closedir(dir); }
};

// A symbolic link is never a folder here, whatever it points to.
bool IsFolder(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st {};
  return fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::error_code EnumerateFolder(
    const std::u16string& folder,
    const std::function<void(const std::u16string& name, bool isFolder)>& fn) {
  // opendir opens its descriptor close-on-exec.
  DIR* dir = opendir(ToUtf8(folder).c_str());
  if (dir == nullptr) return LastSystemError();
  DirHandle guard{dir};
  while (const dirent* entry = readdir(dir)) {
    fn(FromUtf8(entry->d_name), IsFolder(dir, entry));
  }
  return {};
}

}  // namespace tarvelo
