// The save dialog over GetSaveFileNameW (OFN_EXPLORER), owned by the owner form's frame window.
// Options map to OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY and OFN_ENABLESIZING; the filter from
// ParseFilter becomes "text\0pattern\0...\0\0"; DefaultExt, FilterIndex, InitialDir and FileName
// go to lpstrDefExt, nFilterIndex, lpstrInitialDir and the start of the name buffer. An
// explorer-style hook brings the dialog to the front and into the middle of the primary screen's
// work area: the owner may be parked below the screen, and the converter may have been started
// in the background.
#include <windows.h>
// commdlg.h needs the types of windows.h.
#include <commdlg.h>

#include <vector>

#include "desktop/Application_p.h"
#include "desktop/SaveDialog.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {

namespace {

// Room for any path Windows can take.
constexpr DWORD kFileBufferChars = 32768;

void BringToFrontCentred(HWND dialog) {
  RECT r{};
  GetWindowRect(dialog, &r);
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(dialog, HWND_TOP, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(dialog);
  BringWindowToTop(dialog);
}

UINT_PTR CALLBACK DialogHook(HWND hook, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  // With OFN_EXPLORER the hook is a child of the dialog; the dialog is its parent.
  if (msg == WM_NOTIFY && reinterpret_cast<const OFNOTIFYW*>(lParam)->hdr.code == CDN_INITDONE)
    BringToFrontCentred(GetParent(hook));
  return 0;
}

}  // namespace

bool TSaveDialog::Execute() {
  // "text\0pattern\0...\0\0"
  std::wstring filter;
  for (const auto& [text, pattern] : ParseFilter(Filter)) {
    filter += win::Wide(text) + L'\0' + win::Wide(pattern) + L'\0';
  }
  filter += L'\0';
  std::vector<wchar_t> file(kFileBufferChars, L'\0');
  const std::wstring name = win::Wide(FileName.substr(0, kFileBufferChars - 1));
  std::copy(name.begin(), name.end(), file.begin());
  const std::wstring title = win::Wide(Title), initialDir = win::Wide(InitialDir),
                     defaultExt = win::Wide(DefaultExt);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner_ ? detail::FormAccess::Of(*owner_).frame : nullptr;
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kFileBufferChars;
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  if (Options.OverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (Options.HideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (Options.EnableSizing) ofn.Flags |= OFN_ENABLESIZING;
  ofn.lpfnHook = DialogHook;

  if (!GetSaveFileNameW(&ofn)) return false;
  FileName = win::FromWide(file.data());
  return true;
}

}  // namespace tarvelo
