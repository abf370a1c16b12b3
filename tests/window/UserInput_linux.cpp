/*
 * Turns pointer and key actions into xdotool commands, each run as a child process and waited for,
 * so that they reach the X server in the order of the calls. A drag is built from press, move and
 * release, with messages handled in between.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowTestSupport.h"
#include "desktop/Application_p.h"
#include "desktop/qt/QtDesktop_p.h"

extern char** environ;

namespace tarvelo::test {
namespace {

void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return;
  waitpid(pid, nullptr, 0);
}

}  // namespace

void MovePointerTo(int screenX, int screenY) {
  Xdotool({"mousemove", std::to_string(screenX), std::to_string(screenY)});
}

void PressPointer(Pointer button) {
  // The enum values 1, 2 and 3 are the X button numbers.
  Xdotool({"mousedown", std::to_string(static_cast<int>(button))});
}

void ReleasePointer(Pointer button) {
  Xdotool({"mouseup", std::to_string(static_cast<int>(button))});
}

void DragPointer(Pointer button, const std::vector<std::pair<int, int>>& path) {
  PressPointer(button);
  // Lets the form handle the press before the pointer leaves the spot.
  HandleMessagesFor(50);
  for (const auto& [x, y] : path) {
    MovePointerTo(x, y);
    HandleMessagesFor(50);
  }
  ReleasePointer(button);
  HandleMessagesFor(100);
}

void PressEnter(const TForm& form) {
  const std::string id = std::to_string(detail::FormAccess::Of(form).window->winId());
  // Waits until the window really has the focus before the key is sent.
  Xdotool({"windowfocus", "--sync", id});
  Xdotool({"key", "--window", id, "Return"});
}

}  // namespace tarvelo::test
