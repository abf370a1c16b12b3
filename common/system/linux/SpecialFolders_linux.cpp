/*
 * Finds the program's folder, the data, desktop and log folders, and the login name. Most folders
 * come from an environment variable first and fall back to a path below the home folder, which
 * itself falls back from HOME to the passwd entry. The desktop is read from user-dirs.dirs in the
 * configuration folder. Nothing is cached, so each call looks everything up again, and no folder
 * is created or checked for existence.
 */
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Text.h"
#include "system/SpecialFolders.h"

namespace tarvelo {

namespace {

// An unset variable and an empty one both give "", so callers need only test for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The effective user's passwd entry: its name and home folder.
std::optional<passwd> OwnEntry(std::vector<char>& storage) {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  storage.resize(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(geteuid(), &entry, storage.data(), storage.size(), &found);
    // ERANGE means the entry did not fit. Starting from 1024 bytes, ten doublings reach the limit
    // of 1 MiB, after which the lookup gives up.
    if (rc == ERANGE && storage.size() < (1u << 20)) {
      storage.resize(storage.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr) return std::nullopt;
    // The entry's pointers lead into storage, so the caller must keep that vector alive and
    // unchanged while using them.
    return entry;
  }
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> storage;
  auto entry = OwnEntry(storage);
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string ConfigDir() {
  std::string config = Env("XDG_CONFIG_HOME");
  // Relative values are invalid by the XDG rules and ignored.
  if (!config.empty() && config.front() == '/') return config;
  return HomeDir() + "/.config";
}

// A file that cannot be opened gives an empty text, which for user-dirs.dirs leads to the default
// desktop folder.
std::string ReadText(const std::string& file) {
  std::string content;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: a shell assignment of a double-quoted text that
// is either "$HOME/..." or an absolute path. The last assignment wins, as when the shell reads it.
std::optional<std::string> DesktopFromUserDirs(const std::string& file) {
  std::istringstream in(ReadText(file));
  std::optional<std::string> result;
  const std::string key = "XDG_DESKTOP_DIR";
  std::string line;
  while (std::getline(in, line)) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, key.size(), key) != 0) continue;
    p = line.find_first_not_of(" \t", p + key.size());
    // Requiring the equals sign here also rejects longer names that merely begin with the key.
    if (p == std::string::npos || line[p] != '=') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line[p] != '"') continue;
    std::string value;
    bool closed = false;
    for (++p; p < line.size(); ++p) {
      // A backslash is dropped and the character after it taken literally, so \" does not end the
      // value.
      if (line[p] == '\\' && p + 1 < line.size()) {
        value.push_back(line[++p]);
      } else if (line[p] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[p]);
      }
    }
    if (!closed) continue;
    // With HOME=/home/u, "$HOME/Desk/" becomes /home/u/Desk once the trailing slash is cut.
    // "$HOMEX/Desk" fails the test on value[5], does not start with a slash either, and is
    // skipped, leaving any earlier result in place.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = HomeDir() + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    result = value;
  }
  return result;
}

}  // namespace

std::u16string GetInstallDir() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t len = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (len < 0) return u"";
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer may
    // hold only part of it and is doubled for another try.
    if (static_cast<size_t>(len) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<size_t>(len));
      // The final slash stays: /opt/x/app gives /opt/x/.
      return FromUtf8(exe.substr(0, exe.rfind('/') + 1));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string GetCommonAppDataDir() {
  std::string dir = Env("TARVELO_COMMON_APPDATA");
  return FromUtf8(dir.empty() ? TARVELO_COMMON_APPDATA_DEFAULT : dir);
}

std::u16string GetAppDataDir() {
  return FromUtf8(ConfigDir());
}

std::u16string GetDesktopDir() {
  auto desktop = DesktopFromUserDirs(ConfigDir() + "/user-dirs.dirs");
  return FromUtf8(desktop ? *desktop : HomeDir() + "/Desktop");
}

std::u16string GetLogDir() {
  std::string state = Env("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') state = HomeDir() + "/.local/state";
  return FromUtf8(state + "/tarvelo");
}

std::u16string GetLoginName() {
  std::vector<char> storage;
  auto entry = OwnEntry(storage);
  if (!entry || entry->pw_name == nullptr) return AcceptLoginName(u"", false);
  return AcceptLoginName(FromUtf8(entry->pw_name), true);
}

}  // namespace tarvelo
