// Prints one page of text through GDI, as any Windows application prints:
//   gdiprint.exe <printer> <document title> <line>...
// Exit code 0 when the spooler took the whole job, else the failing step's error code.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputws(L"usage: gdiprint <printer> <title> <line>...\n", stderr);
    return 2;
  }
  HDC dc = CreateDCW(L"WINSPOOL", argv[1], nullptr, nullptr);
  if (!dc) {
    std::fwprintf(stderr, L"gdiprint: no printer \"%ls\" (%lu)\n", argv[1], GetLastError());
    return 3;
  }
  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = argv[2];
  int rc = 0;
  if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0) {
    rc = 4;
  } else {
    // 12 point lines from an inch below the top-left corner.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = CreateFontW(-MulDiv(12, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    for (int i = 3; i < argc; ++i) {
      const std::wstring line = argv[i];
      TextOutW(dc, dpi, dpi + (i - 3) * dpi / 4, line.c_str(), static_cast<int>(line.size()));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    if (EndPage(dc) <= 0) rc = 5;
    if (EndDoc(dc) <= 0) rc = 6;
  }
  if (rc != 0) std::fwprintf(stderr, L"gdiprint: printing failed (%d, %lu)\n", rc, GetLastError());
  DeleteDC(dc);
  return rc;
}
