/*
 * Finds visible top-level windows by caption and owner through the Win32 API and gives them back
 * as X window ids, which is what the xdotool input works on. ShownWindows hands a Search to
 * EnumWindows; Match is called back for the windows and collects those that fit, and their X ids
 * are read afterwards. FindShownWindow takes the first id of that list, in enumeration order.
 */
#include <windows.h>

#include "ScreenUser.h"
#include "core/Text.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

namespace {

struct Search {
  std::wstring caption;
  const WindowOwner* owner = nullptr;
  std::vector<HWND> found;
};

bool RunsProgram(DWORD pid, const fs::path& program) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  wchar_t image[MAX_PATH * 4];
  DWORD size = MAX_PATH * 4;
  const bool ok = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  if (!ok) return false;
  // By their text first: equivalent() fails under Wine now and then for a file that is there.
  if (_wcsicmp(fs::path(image).lexically_normal().c_str(), program.lexically_normal().c_str()) == 0)
    return true;
  // The error_code form answers false when a file cannot be looked up, where the other form would
  // throw out of the window callback.
  std::error_code ec;
  return fs::equivalent(fs::path(image), program, ec);
}

// TRUE is returned for a mismatch too, since FALSE would end the enumeration.
BOOL CALLBACK Match(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (!IsWindowVisible(hwnd) || search->caption != text) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  const WindowOwner& owner = *search->owner;
  // A pid of 0 or an empty program leaves its check out. The program comes last, so a process is
  // opened only for a window that already has the right caption.
  if (owner.pid && static_cast<long>(pid) != owner.pid) return TRUE;
  if (!owner.program.empty() && !RunsProgram(pid, owner.program)) return TRUE;
  search->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

// Wine keeps each top-level window's X window in a property of the window.
std::vector<std::string> ShownWindows(const WindowOwner& owner, const std::string& caption) {
  const std::u16string c = FromUtf8(caption);
  Search search{std::wstring(c.begin(), c.end()), &owner, {}};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  std::vector<std::string> ids;
  for (HWND hwnd : search.found) {
    // GetPropW gives null for a window without this property; such a window is left out of the
    // ids.
    const auto x = reinterpret_cast<ULONG_PTR>(GetPropW(hwnd, L"__wine_x11_whole_window"));
    if (x != 0) ids.push_back(std::to_string(x));
  }
  return ids;
}

std::optional<std::string> FindShownWindow(const WindowOwner& owner, const std::string& caption) {
  auto ids = ShownWindows(owner, caption);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

fs::path DesktopOf(const Installation& /*inst*/) {
  return ToPath(GetDesktopDir());
}

}  // namespace tarvelo::test
