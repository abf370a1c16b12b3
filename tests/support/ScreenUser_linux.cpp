/*
 * Lists the windows with a given caption and narrows them to their owner. A process id goes into
 * the search itself; a program is checked afterwards, by asking xdotool for each window's process
 * and comparing that process's executable. FindShownWindow builds on the same list and takes its
 * first entry.
 */
#include <sstream>

#include "Ghostscript.h"
#include "ProgramsPlatform.h"
#include "ScreenUser.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool RunsProgram(const std::string& pid, const fs::path& program) {
  // The error code keeps a process that has ended meanwhile from throwing: its link can't be read,
  // and it counts as no match.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + pid + "/exe", ec);
  return !ec && fs::equivalent(exe, program, ec);
}

}  // namespace

std::vector<std::string> ShownWindows(const WindowOwner& owner, const std::string& caption) {
  std::vector<std::string> ids;
  for (const std::string& id : detail::VisibleWindows(caption, owner.pid)) {
    if (owner.program.empty()) {
      ids.push_back(id);
      continue;
    }
    auto pid = RunLinuxTool({"xdotool", "getwindowpid", id});
    if (pid && !Words(*pid).empty() && RunsProgram(Words(*pid).front(), owner.program)) {
      ids.push_back(id);
    }
  }
  return ids;
}

std::optional<std::string> FindShownWindow(const WindowOwner& owner, const std::string& caption) {
  auto ids = ShownWindows(owner, caption);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

fs::path DesktopOf(const Installation& inst) {
  for (const auto& [key, value] : inst.env()) {
    if (key == "HOME") return fs::path(value) / "Desktop";
  }
  // Without HOME in the installation's environment the path is empty.
  return {};
}

}  // namespace tarvelo::test
