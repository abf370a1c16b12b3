// The notification panel's components on the Win32 backend under Wine, with real input: the
// pointer and the mouse buttons through SendInput (which Wine feeds to its own input path, as a
// user's hand would), painting read back from the windows, the system's move loop, and the save
// dialog as GetSaveFileNameW shows it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_MOVE) {
    in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
    in.mi.dx = (x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
    in.mi.dy = (y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
  }
  SendInput(1, &in, sizeof(in));
}

// The pointer to a point in screen coordinates; the messages it causes are handled.
void PointerTo(int x, int y) {
  SendMouse(MOUSEEVENTF_MOVE, x, y);
  test::HandleMessagesFor(150);
}

// The panel's layout in small: a shown button and a label on the client area.
struct Panel {
  TForm form;
  TButton button{&form};
  TLabel label{&form};
  int entries = 0;
  std::vector<TMouseButton> presses;

  Panel() {
    form.SetClientHeight(125);
    form.SetClientWidth(194);
    form.SetLeft(400);
    form.SetTop(300);
    button.SetCaption(u"PDF-Datei öffnen");
    button.SetBounds(8, 3, 170, 25);
    button.SetVisible(true);
    label.SetPosition(8, 99);
    label.SetCaption(u"Fenster schließt sich in 20 Sekunden");
    form.OnMouseEnter = [this](TObject*) { ++entries; };
    form.OnMouseDown = [this](TObject*, TMouseButton b, int, int) { presses.push_back(b); };
    form.Show();
    test::HandleMessagesFor(200);
  }
  // A point of the client area in screen coordinates.
  POINT At(int x, int y) const {
    return {form.Left() + kFrameBorder + x, form.Top() + kFrameBorder + kCaptionHeight + y};
  }
  void PointerAt(int x, int y) {
    const POINT p = At(x, y);
    PointerTo(p.x, p.y);
  }
};

TEST(PanelWine, PointerEntryAndPressesCountOnlyOnTheBareSurface) {
  test::UseApplication();
  PointerTo(5, 5);
  Panel panel;

  panel.PointerAt(185, 60);  // bare, right of the button
  EXPECT_EQ(panel.entries, 1);
  panel.PointerAt(186, 62);  // still bare: no new entry
  EXPECT_EQ(panel.entries, 1);
  panel.PointerAt(60, 15);   // onto the button
  panel.PointerAt(20, 104);  // onto the label
  const POINT caption{panel.form.Left() + 50, panel.form.Top() + 12};
  PointerTo(caption.x, caption.y);  // onto the caption bar
  EXPECT_EQ(panel.entries, 1);
  panel.PointerAt(100, 70);  // bare again, coming from the caption bar
  EXPECT_EQ(panel.entries, 2);

  // A press of any button on a bare point, none on the button or the label.
  for (auto [down, up] : {std::pair{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                          std::pair{MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}}) {
    SendMouse(down);
    SendMouse(up);
    test::HandleMessagesFor(150);
  }
  ASSERT_EQ(panel.presses.size(), 2u);
  EXPECT_EQ(panel.presses[0], TMouseButton::Right);
  EXPECT_EQ(panel.presses[1], TMouseButton::Middle);
  for (const POINT p : {panel.At(60, 15), panel.At(20, 104)}) {
    PointerTo(p.x, p.y);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    test::HandleMessagesFor(150);
  }
  EXPECT_EQ(panel.presses.size(), 2u);

  // The pointer stays on the button while the button goes: it is on bare surface now.
  panel.PointerAt(60, 15);
  const int before = panel.entries;
  panel.button.SetVisible(false);
  test::HandleMessagesFor(200);
  EXPECT_EQ(panel.entries, before + 1);
  PointerTo(5, 5);
}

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

// The system's move loop, driven by the mouse from another thread (the main thread is inside
// the loop until the button is released); edges that end within 5 pixels of the work area's
// snap onto it.
TEST(PanelWine, DragFollowsThePointerAndSnapsToTheWorkArea) {
  test::UseApplication();
  PointerTo(5, 5);
  Panel panel;
  panel.form.SetMagneticSize(5);
  const TRect area = WorkArea();
  int drags = 0;
  panel.form.OnMouseDown = [&](TObject*, TMouseButton, int, int) {
    ++drags;
    panel.form.BeginWindowDrag();
  };

  struct Case {
    int dx, dy;  // where the window's right and bottom edge end, from the work area's
    bool snaps;
  };
  for (const Case c : {Case{-3, -4, true}, Case{-12, -20, false}}) {
    SCOPED_TRACE(c.dx);
    panel.form.SetLeft(400);
    panel.form.SetTop(300);
    panel.PointerAt(185, 60);
    const POINT grip = panel.At(185, 60);
    const int targetLeft = area.Right + c.dx - panel.form.Width();
    const int targetTop = area.Bottom + c.dy - panel.form.Height();
    std::thread hand([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      for (int step = 1; step <= 10; ++step) {
        SendMouse(MOUSEEVENTF_MOVE, grip.x + (targetLeft - 400) * step / 10,
                  grip.y + (targetTop - 300) * step / 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      SendMouse(MOUSEEVENTF_LEFTUP);
    });
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    test::HandleMessagesUntil([&] { return false; }, 900);
    hand.join();
    test::HandleMessagesFor(200);
    if (c.snaps) {
      EXPECT_EQ(panel.form.Left() + panel.form.Width(), area.Right);
      EXPECT_EQ(panel.form.Top() + panel.form.Height(), area.Bottom);
    } else {
      EXPECT_EQ(panel.form.Left(), targetLeft);
      EXPECT_EQ(panel.form.Top(), targetTop);
    }
  }
  EXPECT_EQ(drags, 2);
  PointerTo(5, 5);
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
