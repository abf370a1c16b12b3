// What the notification panel's components show only on the Win32 backend under Wine: the label's
// text extent in the forms' font, painting read back from the windows, Enter on the native
// controls, and the save dialog as GetSaveFileNameW shows it. The pointer, the presses and the
// drag with its snap are tested on both backends (tests/window).
#include <windows.h>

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

// GetSaveFileNameW as the conversion run uses it: in front, in the middle of the work area, the
// proposed name in the initial folder, the default extension added, an existing file asked for.
TEST(PanelWine, SaveDialogProposesTheNameAndAddsTheExtension) {
  test::UseApplication();
  test::TempDir dir;
  TForm owner;
  owner.SetLeft(100);
  owner.SetTop(ScreenHeight() + 500);  // parked below the screen, as the converter's panel
  owner.Show();
  TSaveDialog dialog(&owner);
  dialog.Title = u"Wohin mit der PDF-Datei?";
  dialog.InitialDir = dir.dir();
  dialog.Filter = u"PDF-Datei|*.pdf";
  dialog.DefaultExt = u"pdf";
  dialog.FileName = u"Bericht";
  dialog.Options = {true, true, true};

  std::atomic<bool> centred{false}, front{false};
  std::thread user([&] {
    HWND w = FindDialog(L"Wohin mit der PDF-Datei?");
    if (!w) return;
    Sleep(300);
    RECT r{};
    GetWindowRect(w, &r);
    const TRect area = WorkArea();
    centred = std::abs((r.left + r.right) / 2 - (area.Left + area.Right) / 2) <= 1 &&
              std::abs((r.top + r.bottom) / 2 - (area.Top + area.Bottom) / 2) <= 1;
    front = GetForegroundWindow() == w;
    PostMessageW(w, WM_COMMAND, IDOK, 0);
  });
  const bool chosen = dialog.Execute();
  user.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.FileName, dir.dir() + u"Bericht.pdf");
  EXPECT_TRUE(centred);
  EXPECT_TRUE(front);

  // Cancelled: false, the name stays.
  std::thread cancel([&] {
    if (HWND w = FindDialog(L"Wohin mit der PDF-Datei?")) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(dialog.Execute());
  cancel.join();
  EXPECT_EQ(dialog.FileName, dir.dir() + u"Bericht.pdf");
}

}  // namespace
}  // namespace tarvelo
