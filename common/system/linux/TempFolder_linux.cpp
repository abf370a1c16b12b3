#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/Text.h"
#include "system/ErrorText.h"
#include "system/TempFolder.h"

namespace tarvelo {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

std::error_code TTempFolder::Make() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base && *base == '/') ? base : "/tmp";
  pattern += "/tarvelo-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes a fresh folder 0700 and never takes an existing name.
  if (!mkdtemp(name.data())) return LastSystemError();
  path_ = FromUtf8(name.data());
  return {};
}

TTempFolder::~TTempFolder() {
  if (path_.empty()) return;
  // Depth first, links removed as links, never crossing into another file system.
  nftw(ToUtf8(path_).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

}  // namespace tarvelo
