#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "core/Errors.h"
#include "core/IniText.h"
#include "core/Text.h"
#include "system/IniFile.h"

namespace tarvelo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The whole file, or nothing when it cannot be opened; st receives its status.
std::optional<std::string> ReadAll(const std::string& path, struct stat* st, int* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  std::string content;
  char buffer[8192];
  bool ok = st == nullptr || fstat(fd, st) == 0;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) {
    if (error) *error = EIO;
    return std::nullopt;
  }
  return content;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A fresh file beside the target; the mode 0644 passes through the umask like any new file.
int CreateTemp(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the folder's entries (a rename into it) durable. Best effort: the new file is in place
// already, and some file systems cannot sync a folder.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes content in place of path as one step: readers see the old file or the new one, and
// after a crash the file holds the old or the new content, never an empty or partial one (the
// data is on the disk before the rename makes it the file).
bool ReplaceFile(const std::string& path, std::string_view content, const struct stat* keepMode) {
  std::string tempPath;
  int fd = CreateTemp(path, tempPath);
  if (fd < 0) return false;
  bool ok = (keepMode == nullptr || fchmod(fd, keepMode->st_mode & 07777) == 0) &&
            WriteAll(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(tempPath.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace

TIniFile::TIniFile(std::u16string fileName) : fileName_(std::move(fileName)) {}

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& def) const {
  auto content = ReadAll(ToUtf8(fileName_), nullptr, nullptr);
  std::optional<std::u16string> value;
  if (content) {
    std::string_view text = *content;
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    value = IniFindValue(text, section, key);
  }
  std::u16string result = value ? *value : def;
  if (result.size() > kIniValueMax) result.resize(kIniValueMax);
  return result;
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  const std::string path = ToUtf8(fileName_);
  struct stat st {};
  int error = 0;
  auto content = ReadAll(path, &st, &error);
  bool ok = content || error == ENOENT;
  // The rename would replace a file the user may not write; refuse as the write itself would.
  if (ok && content) ok = faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  if (ok) {
    std::string_view text = content ? std::string_view(*content) : std::string_view();
    bool bom = text.starts_with(kBom);
    if (bom) text.remove_prefix(kBom.size());
    std::string updated =
        (bom ? std::string(kBom) : std::string()) + IniSetValue(text, section, key, value);
    ok = ReplaceFile(path, updated, content ? &st : nullptr);
  }
  if (!ok) throw Exception(FormatS(u"In %s kann nicht geschrieben werden", fileName_));
}

}  // namespace tarvelo
