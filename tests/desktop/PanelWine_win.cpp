// What the notification panel's components show only on the Win32 backend under Wine: the label's
// text extent in the forms' font, painting read back from the windows, Enter on the native
// controls, and the save dialog as the Common Item Dialog shows it. The pointer, the presses and
// the drag with its snap are tested on both backends (tests/window).
#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "DesktopTestSupport.h"
#include "TestSupport.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/Label.h"
#include "desktop/SaveDialog.h"
#include "desktop/Screen.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace {

// Sized to its text in the form's font, one line. With Windows' Tahoma the first text is 173 by
// 13 pixels; Wine's own Tahoma has other widths (193 for it), so only the height and the size
// measured with the forms' font can be checked here.
TEST(PanelWine, LabelIsSizedToItsTextInTheFormsFont) {
  test::UseApplication();
  TForm form;
  TLabel label(&form);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, win::FormFont());
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  EXPECT_STREQ(face, L"Tahoma");
  for (const std::u16string text :
       {u"Fenster schließt sich in 20 Sekunden", u"Fenster schließt in 9 Sekunden"}) {
    label.SetCaption(text);
    const std::wstring wide(text.begin(), text.end());
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    EXPECT_EQ(label.Width(), size.cx);
    EXPECT_EQ(label.Height(), 13);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

// The close box's hint: its tooltip is made once messages are handled after the box is first
// shown (not while it is shown), carries the hint over the box, and covers nothing once hidden.
TEST(PanelWine, CloseBoxTooltipCarriesTheHintOverTheBox) {
  test::UseApplication();
  TForm form;
  form.SetLeft(100);
  form.SetTop(100);
  form.Show();
  const HWND frame = detail::FormAccess::Of(form).frame;
  form.SetCloseBox(true, u"Umwandlung abbrechen");
  EXPECT_EQ(detail::FormAccess::Of(form).closeTip, nullptr) << "made later";
  Application().ProcessMessages();
  const HWND tip = detail::FormAccess::Of(form).closeTip;
  ASSERT_NE(tip, nullptr);
  auto tool = [&] {
    static wchar_t text[128];
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = frame;
    info.uId = 1;
    info.lpszText = text;
    text[0] = 0;
    SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
    return std::pair<std::wstring, RECT>(text, info.rect);
  };
  auto [text, rect] = tool();
  EXPECT_EQ(text, L"Umwandlung abbrechen");
  RECT client{};
  GetClientRect(frame, &client);
  const TRect box = CloseBoxRect(client.right - client.left);
  EXPECT_EQ(rect.left, box.Left);
  EXPECT_EQ(rect.top, box.Top);
  EXPECT_EQ(rect.right, box.Right);
  EXPECT_EQ(rect.bottom, box.Bottom);
  form.SetCloseBox(false);
  rect = tool().second;
  EXPECT_TRUE(IsRectEmpty(&rect)) << "hidden box";
}

COLORREF PixelOf(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

COLORREF Rgb(TRgb c) {
  return RGB(c.r, c.g, c.b);
}

TEST(PanelWine, GaugeRepaintPaintsAtOnceAndClampsItsValue) {
  test::UseApplication();
  TForm form;
  form.SetClientHeight(30);
  form.SetClientWidth(194);
  form.SetLeft(300);
  form.SetTop(200);
  TGauge gauge(&form);
  form.Show();
  test::HandleMessagesFor(200);
  HWND w = FindWindowExW(detail::FormAccess::Of(form).client, nullptr, win::kGaugeClass, nullptr);
  ASSERT_NE(w, nullptr);

  // Inside the track, a little right of its left end and left of its right end, mid-height.
  const int inset = kGaugeStyle.inset + 1;
  const int left = inset + 2, right = 194 - inset - 3, mid = 15;
  EXPECT_EQ(PixelOf(w, left, mid), Rgb(kGaugeStyle.track));

  gauge.SetValue(150);
  EXPECT_EQ(gauge.Value(), 100);
  gauge.Repaint();  // no message is handled before the pixels are read
  EXPECT_NE(PixelOf(w, right, mid), Rgb(kGaugeStyle.track));
  EXPECT_NE(PixelOf(w, left, mid), Rgb(kGaugeStyle.track));

  gauge.SetValue(-5);
  EXPECT_EQ(gauge.Value(), 0);
  EXPECT_NE(PixelOf(w, left, mid), Rgb(kGaugeStyle.track));  // painted with the next paint
  test::HandleMessagesFor(100);
  EXPECT_EQ(PixelOf(w, left, mid), Rgb(kGaugeStyle.track));
}

TEST(PanelWine, EnterClicksTheDefaultButtonOnlyWhileItIsShown) {
  test::UseApplication();
  TForm form;
  TButton button(&form);
  TButton other(&form);
  int clicks = 0, otherClicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  other.OnClick = [&](TObject*) { ++otherClicks; };
  button.SetDefault(true);
  form.Show();
  HWND frame = detail::FormAccess::Of(form).frame;
  auto press = [](HWND w, WPARAM key) {
    PostMessageW(w, WM_KEYDOWN, key, 1);
    PostMessageW(w, WM_KEYUP, key, 0xC0000001);
    test::HandleMessagesFor(100);
  };

  press(frame, VK_RETURN);
  EXPECT_EQ(clicks, 0);
  button.SetVisible(true);
  other.SetVisible(true);
  press(frame, VK_RETURN);
  EXPECT_EQ(clicks, 1);
  // Also while another control has the focus; Escape does nothing.
  HWND otherWindow =
      FindWindowExW(detail::FormAccess::Of(form).client, nullptr, L"BUTTON", nullptr);
  press(otherWindow, VK_RETURN);
  press(frame, VK_ESCAPE);
  EXPECT_EQ(clicks + otherClicks, 2);
  EXPECT_EQ(otherClicks, 0);
}

HWND FindDialog(const wchar_t* title) {
  for (int i = 0; i < 100; ++i) {
    if (HWND w = FindWindowW(L"#32770", title)) {
      if (IsWindowVisible(w)) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

// A box that the dialog opened over itself (the overwrite question).
HWND FindBoxOver(HWND dialog) {
  for (int i = 0; i < 100; ++i) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      if (w != dialog && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == dialog) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

std::wstring TextOf(HWND w) {
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  return text;
}

// The files the dialog lists (its view, a list view inside Wine's explorer browser control).
bool Lists(HWND dialog, const std::wstring& file) {
  HWND view = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND w, LPARAM found) {
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (std::wstring(cls) != WC_LISTVIEWW) return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&view));
  if (!view) return false;
  const int count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[MAX_PATH] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(view, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    if (file == text || file == std::wstring(text) + L".pdf") return true;
  }
  return false;
}

// What a user sees of the Common Item Dialog, read off Wine's dialog (its name field and file
// type box are controls 1152 and 1136), and where it stands.
struct TSeenDialog {
  std::wstring title, name, type;
  bool listsOwnFolder = false;  // the folder's marker file is in its view
  bool centred = false, front = false, topmost = true, ownedByTaskBarWindow = false;
};

TSeenDialog LookAt(HWND w, HWND owner) {
  TSeenDialog seen;
  seen.title = TextOf(w);
  seen.name = TextOf(GetDlgItem(w, 1152));
  seen.type = TextOf(GetDlgItem(w, 1136));
  for (int i = 0; i < 60 && !seen.listsOwnFolder; ++i, Sleep(50))
    seen.listsOwnFolder = Lists(w, L"Vorhanden.pdf");
  RECT r{};
  GetWindowRect(w, &r);
  const TRect area = WorkArea();
  seen.centred = std::abs((r.left + r.right) / 2 - (area.Left + area.Right) / 2) <= 1 &&
                 std::abs((r.top + r.bottom) / 2 - (area.Top + area.Bottom) / 2) <= 1;
  seen.front = GetForegroundWindow() == w;
  seen.topmost = (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  // The owner's task-bar button stands for the dialog.
  seen.ownedByTaskBarWindow = GetWindow(w, GW_OWNER) == owner && IsWindowVisible(owner) &&
                              (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
  return seen;
}

// The Common Item Dialog as the conversion run sets it: its settings shown, in front of the
// other windows, centred on the work area although the owner is parked below the screen, no
// longer topmost once in front; the default extension added. The folder comes from a folder in
// FileName, else from InitialDir.
TEST(PanelWine, SaveDialogShowsItsSettingsInFrontAndAddsTheExtension) {
  test::UseApplication();
  test::TempDir dir, other;
  test::WriteFile(dir.path() / "Vorhanden.pdf", "%PDF-1.4\n");
  TForm owner;
  owner.SetLeft(100);
  owner.SetTop(ScreenHeight() + 500);  // parked below the screen, as the converter's panel
  owner.SetShowInTaskBar(true);
  owner.Show();
  HWND frame = detail::FormAccess::Of(owner).frame;

  struct Case {
    std::u16string fileName, initialDir;
  };
  for (const Case& c : {Case{dir.dir() + u"Bericht", other.dir()}, Case{u"Bericht", dir.dir()}}) {
    SCOPED_TRACE(test::ToPath(c.fileName).string());
    TSaveDialog dialog(&owner);
    dialog.Title = u"Wohin möchten Sie die PDF-Datei speichern";
    dialog.InitialDir = c.initialDir;
    dialog.Filter = u"PDF-Datei|*.pdf";
    dialog.DefaultExt = u"pdf";
    dialog.FileName = c.fileName;
    dialog.Options = {true, true, true};

    TSeenDialog seen;
    std::thread user([&] {
      HWND w = FindDialog(L"Wohin möchten Sie die PDF-Datei speichern");
      if (!w) return;
      Sleep(300);
      seen = LookAt(w, frame);
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    });
    const bool chosen = dialog.Execute();
    user.join();
    EXPECT_EQ(seen.title, L"Wohin möchten Sie die PDF-Datei speichern");
    EXPECT_EQ(seen.name, L"Bericht");
    EXPECT_EQ(seen.type, L"PDF-Datei (*.pdf)");
    EXPECT_TRUE(seen.listsOwnFolder);
    EXPECT_TRUE(seen.centred);
    EXPECT_TRUE(seen.front);
    EXPECT_FALSE(seen.topmost);
    EXPECT_TRUE(seen.ownedByTaskBarWindow);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, dir.dir() + u"Bericht.pdf");
  }
}

// An existing file: the dialog asks before replacing it, "no" keeps the dialog open, and a
// cancel then gives false and leaves the name as it was. (Wine's dialog asks also without
// FOS_OVERWRITEPROMPT; only Windows shows that the option reaches it.)
TEST(PanelWine, SaveDialogAsksBeforeReplacingAFileAndCancelKeepsTheName) {
  test::UseApplication();
  test::TempDir dir;
  test::WriteFile(dir.path() / "Vorhanden.pdf", "%PDF-1.4\n");
  TForm owner;
  owner.Show();
  TSaveDialog dialog(&owner);
  dialog.Title = u"Ersetzen?";
  dialog.Filter = u"PDF-Datei|*.pdf";
  dialog.DefaultExt = u"pdf";
  dialog.FileName = dir.dir() + u"Vorhanden.pdf";
  dialog.Options = {true, true, true};

  bool asked = false, openAfterNo = false;
  std::thread user([&] {
    HWND w = FindDialog(L"Ersetzen?");
    if (!w) return;
    Sleep(300);
    PostMessageW(w, WM_COMMAND, IDOK, 0);
    HWND box = FindBoxOver(w);
    asked = box != nullptr;
    if (box) PostMessageW(box, WM_COMMAND, IDNO, 0);
    Sleep(300);
    openAfterNo = IsWindowVisible(w);
    PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(dialog.Execute());
  user.join();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(dialog.FileName, dir.dir() + u"Vorhanden.pdf");
}

}  // namespace
}  // namespace tarvelo
