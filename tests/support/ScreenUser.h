#pragma once
// A user at the screen of the programs under test: finding a program's windows and answering them
// with real keyboard and pointer input through the X server (xdotool; under Wine the same, on the
// X windows that Wine gives its windows).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Programs.h"

namespace tarvelo::test {

inline constexpr char kSaveDialogCaption[] = "Wohin möchten Sie die PDF-Datei speichern";
inline constexpr char kSucceededCaption[] = "PDF-Datei erzeugt";

// Whose window is meant: a process started by the test, or any process of an installed program
// (the converters that the watcher starts).
struct WindowOwner {
  long pid = 0;
  std::filesystem::path program;
};
inline WindowOwner OwnerOf(const ChildProcess& child) {
  return WindowOwner{child.Pid(), {}};
}

// The X window id of a visible top-level window of owner captioned exactly caption (UTF-8).
std::optional<std::string> FindShownWindow(const WindowOwner& owner, const std::string& caption);
// Every such window (the X window ids).
std::vector<std::string> ShownWindows(const WindowOwner& owner, const std::string& caption);
std::optional<std::string> WaitForShownWindow(const WindowOwner& owner, const std::string& caption,
                                              std::chrono::milliseconds timeout);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<Geometry> WindowGeometry(const std::string& window);

// Each answer focuses the window first. Input from tests that run side by side on one display is
// kept apart by a lock, so that no key reaches another test's window. The keys that close a
// dialog are pressed again while it stays open; true once it has closed.
// Return: the save dialog takes the proposed path.
bool PressReturn(const std::string& window);
// Escape: the save dialog is cancelled.
bool PressEscape(const std::string& window);
// Replaces the dialog's file name by text (ASCII), then presses Return.
bool TypeAndReturn(const std::string& window, const std::string& text);
// A click with the left button at the window's point (x, y).
bool ClickAt(const std::string& window, int x, int y);

// The desktop folder as the installation's programs see it.
std::filesystem::path DesktopOf(const Installation& inst);

}  // namespace tarvelo::test
