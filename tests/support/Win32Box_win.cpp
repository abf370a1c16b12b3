/*
 * Enumerates windows until one passes all the filters of the query, and answers a box by posting
 * it the message that a click on OK would send.
 */
#include "Win32Box.h"

namespace tarvelo::test {

namespace {

struct Search {
  const BoxQuery* query;
  HWND found = nullptr;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  const BoxQuery& q = *search->query;
  // A longer class name is cut to 15 characters, which still can't equal the six compared below.
  wchar_t cls[16] = {}, text[256] = {};
  GetClassNameW(hwnd, cls, 16);
  if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (q.process != 0 && q.process != process) return TRUE;
  GetWindowTextW(hwnd, text, 256);
  if (!q.caption.empty() && q.caption != text) return TRUE;
  search->found = hwnd;
  // FALSE ends the enumeration at the first match.
  return FALSE;
}

}  // namespace

HWND FindBox(const BoxQuery& query) {
  Search search{&query};
  if (query.thread != 0) {
    // The thread filter lies in this call; Match doesn't check it.
    EnumThreadWindows(query.thread, Match, reinterpret_cast<LPARAM>(&search));
  } else {
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  }
  return search.found;
}

void PressOk(HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace tarvelo::test
