#include "ScreenUser.h"

#include <sstream>
#include <vector>

#include "Ghostscript.h"

namespace tarvelo::test {

namespace {

// One xdotool command chain, run while holding the input lock.
bool Xdo(const std::vector<std::string>& chain) {
  std::vector<std::string> argv{"flock", "/tmp/tarvelo-test-input.lock", "xdotool"};
  argv.insert(argv.end(), chain.begin(), chain.end());
  return RunLinuxTool(argv).has_value();
}

// The chain, after a click on the window's margin and the keyboard focus given to it. Wine takes
// keys only for the window it holds active; without a window manager the X focus alone does not
// change that when it is already there (a second converter that showed its window and ended
// leaves no active window), a click does.
bool XdoFocused(const std::string& window, const std::vector<std::string>& chain) {
  std::vector<std::string> all{"mousemove", "--window", window,        "5",      "5",
                               "click",     "1",        "windowfocus", "--sync", window};
  all.insert(all.end(), chain.begin(), chain.end());
  return Xdo(all);
}

}  // namespace

std::optional<std::string> WaitForShownWindow(const WindowOwner& owner, const std::string& caption,
                                              std::chrono::milliseconds timeout) {
  std::optional<std::string> window;
  PollUntil(
      [&] {
        window = FindShownWindow(owner, caption);
        return window.has_value();
      },
      timeout);
  return window;
}

std::optional<Geometry> WindowGeometry(const std::string& window) {
  auto out = RunLinuxTool({"xdotool", "getwindowgeometry", "--shell", window});
  if (!out) return std::nullopt;
  Geometry g;
  int found = 0;
  std::istringstream in(*out);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value, ++found;
    if (key == "Y") g.y = value, ++found;
    if (key == "WIDTH") g.width = value, ++found;
    if (key == "HEIGHT") g.height = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return g;
}

namespace {

// Mapped and viewable on the X server: a window that was closed is gone or unmapped.
bool Viewable(const std::string& window) {
  auto out = RunLinuxTool({"xwininfo", "-id", window});
  return out && out->find("IsViewable") != std::string::npos;
}

// Wine reports a window shown a moment before its X window is mapped, and a mapped dialog may
// not take input at once: the key is pressed again while the window stays open.
bool PressUntilClosed(const std::string& window, const std::string& key) {
  if (!PollUntil([&] { return Viewable(window); }, std::chrono::seconds(10))) return false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    XdoFocused(window, {"key", key});
    if (PollUntil([&] { return !Viewable(window); }, std::chrono::seconds(3))) return true;
  }
  return false;
}

}  // namespace

bool PressReturn(const std::string& window) {
  return PressUntilClosed(window, "Return");
}

bool PressEscape(const std::string& window) {
  return PressUntilClosed(window, "Escape");
}

bool TypeAndReturn(const std::string& window, const std::string& text) {
  if (!PollUntil([&] { return Viewable(window); }, std::chrono::seconds(10))) return false;
  SleepMs(300);
  // End, then Shift+Home marks the whole name in both dialogs' edit fields; typing replaces it.
  // xdotool's "type" takes the rest of its command line as text, so Return is a call of its own;
  // it comes a moment later, after the dialog's name completion has reacted to the typing. The
  // lock is held from the click to the Return: no other test's input comes in between.
  const std::string script =
      "xdotool mousemove --window \"$1\" 5 5 click 1 windowfocus --sync \"$1\" key End shift+Home "
      "type --delay 30 \"$2\" && sleep 0.3 && xdotool windowfocus --sync \"$1\" key Return";
  RunLinuxTool({"flock", "/tmp/tarvelo-test-input.lock", "sh", "-c", script, "sh", window, text});
  // Closed by that Return; pressed again should the dialog still be open.
  return PollUntil([&] { return !Viewable(window); }, std::chrono::seconds(3)) ||
         PressUntilClosed(window, "Return");
}

bool ClickAt(const std::string& window, int x, int y) {
  return Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

}  // namespace tarvelo::test
