/*
 * Splits paths after their last folder delimiter, so folder part plus file name gives back the
 * whole path.
 */
#include "core/Paths.h"

namespace tarvelo {

std::u16string IncludeTrailingPathDelimiter(std::u16string path) {
  if (path.empty() || path.back() != PathDelim) path.push_back(PathDelim);
  return path;
}

namespace {

size_t FileNameStart(std::u16string_view path) {
  // i is one past the character tested: "/a/b.ps" gives 3 where "/" is a delimiter.
  for (size_t i = path.size(); i > 0; --i) {
    if (IsFolderDelim(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

std::u16string ExtractFilePath(std::u16string_view path) {
  return std::u16string(path.substr(0, FileNameStart(path)));
}

std::u16string ExtractFileName(std::u16string_view path) {
  return std::u16string(path.substr(FileNameStart(path)));
}

}  // namespace tarvelo
