// The Win32 windows themselves: the message boxes as the system shows them, the form's frame and
// client window, and a user's click on a button.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "DesktopTestSupport.h"
#include "Win32Box.h"
#include "core/Errors.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace {

// Cuts the text after 1023 characters. The zeroed buffer yields an empty string when no text is
// obtained.
std::wstring TextOf(HWND w) {
  wchar_t buf[1024] = {};
  GetWindowTextW(w, buf, 1024);
  return buf;
}

// Looks for a visible static child of the icon type that really holds an icon. The callback must
// be a plain function pointer and so cannot capture; the result travels through the LPARAM
// instead.
bool HasIcon(HWND box) {
  bool icon = false;
  EnumChildWindows(
      box,
      [](HWND c, LPARAM p) -> BOOL {
        if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(c) &&
            SendMessageW(c, STM_GETICON, 0, 0))
          *reinterpret_cast<bool*>(p) = true;
        // Goes on to the next child; the flag is only ever set, so later children cannot undo a
        // find.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&icon));
  return icon;
}

struct SeenBox {
  std::wstring caption, text;
  bool icon = false;
  RECT rect{};
};

// Runs show() and, from a timer inside the box's modal loop, reads the box and presses its OK.
SeenBox ShowAndRead(const std::function<void()>& show) {
  SeenBox seen;
  TTimer timer;
  timer.SetInterval(50);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    HWND box = test::FindBox({GetCurrentThreadId(), 0, L""});
    // The box may not be up yet, so ticks without one are let pass. The hundredth, after about
    // five seconds, gives up and leaves seen with its empty values.
    if (!box && ++ticks < 100) return;
    // Off before the box is read and closed, so that no further tick handles the same box again.
    timer.SetEnabled(false);
    if (!box) return;
    seen.caption = TextOf(box);
    seen.text = TextOf(GetDlgItem(box, 0xFFFF));
    seen.icon = HasIcon(box);
    GetWindowRect(box, &seen.rect);
    // Comes last, since the box's window can no longer be read once it is closed. Closing it also
    // lets show() return.
    test::PressOk(box);
  };
  // Must precede show(), which blocks until the box is gone; the box's own modal loop delivers the
  // ticks.
  timer.SetEnabled(true);
  show();
  return seen;
}

TEST(WindowsWine, BoxesShowTitleTextAndIconCentredOnTheScreen) {
  test::UseApplication();
  Application().SetTitle(u"tarvelo");
  // The converter's main form is parked below the screen: no box may follow it there.
  TForm* form = Application().CreateForm<TForm>();
  form->SetClientHeight(30);
  form->SetClientWidth(194);
  form->SetTop(ScreenHeight() + 500);
  form->Show();

  // One way of bringing up a box, with the text and icon expected in it: a plain message has no
  // icon, an exception caught by Guard has one.
  struct Case {
    const char* name;
    std::function<void()> show;
    const wchar_t* text;
    bool icon;
  };
  const Case cases[] = {
      {"message", [] { ShowMessage(u"Hinweis äöü"); }, L"Hinweis äöü", false},
      {"own error", [] { Application().Guard([] { throw Exception(u"Ordner »x« fehlt"); }); },
       L"Ordner »x« fehlt", true},
      {"std error",
       [] {
         // The text is given as UTF-8 bytes. The literal is split before the "e" because that is a
         // hex digit and would be read as part of the \x9f escape.
         Application().Guard([] {
           throw std::runtime_error(
               "Gr\xc3\xb6\xc3\x9f"
               "e");
         });
       },
       L"Größe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeenBox box = ShowAndRead(c.show);
    EXPECT_EQ(box.caption, L"tarvelo");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, c.icon);
    // The box's centre may be off by 2 pixels, which allows for the rounding of odd sizes.
    EXPECT_NEAR((box.rect.left + box.rect.right) / 2, ScreenWidth() / 2, 2);
    EXPECT_NEAR((box.rect.top + box.rect.bottom) / 2, ScreenHeight() / 2, 2);
  }
}

TEST(WindowsWine, FrameIsOursAndControlsStartInsideIt) {
  test::UseApplication();
  TForm form;
  form.SetCaption(u"Erzeuge PDF-Datei");
  form.SetClientHeight(30);
  form.SetClientWidth(194);
  form.SetStayOnTop(true);
  form.Show();
  const HWND frame = detail::FormAccess::Of(form).frame;
  EXPECT_EQ(TextOf(frame), L"Erzeuge PDF-Datei");  // what the task-bar button shows
  const LONG_PTR ex = GetWindowLongPtrW(frame, GWL_EXSTYLE);
  // This style gives the window its task-bar button, though it has no system caption.
  EXPECT_TRUE(ex & WS_EX_APPWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  // Tests all the bits at once: a single one of them, even just one of the two that make up
  // WS_CAPTION, fails the check.
  EXPECT_FALSE(GetWindowLongPtrW(frame, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));

  // Both heights are set while the form is shown. The client window must keep its offset of 3 and
  // 26 pixels and its width of 194; only its height follows.
  for (int height : {30, 125}) {
    SCOPED_TRACE(height);
    form.SetClientHeight(height);
    RECT outer, client;
    GetWindowRect(frame, &outer);
    GetWindowRect(detail::FormAccess::Of(form).client, &client);
    EXPECT_EQ(client.left - outer.left, 3);
    EXPECT_EQ(client.top - outer.top, 26);
    EXPECT_EQ(client.right - client.left, 194);
    EXPECT_EQ(client.bottom - client.top, height);
  }
}

TEST(WindowsWine, UsersClickOnAButtonRunsItsHandler) {
  test::UseApplication();
  TForm form;
  form.Show();
  TButton button(&form);
  int clicks = 0;
  button.OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &button);
    ++clicks;
  };
  button.SetBounds(8, 3, 170, 25);
  button.SetVisible(true);
  // Finds the first native button in the client window, which is the one made above, as the form
  // has no other.
  HWND hwnd = FindWindowExW(detail::FormAccess::Of(form).client, nullptr, L"BUTTON", nullptr);
  ASSERT_NE(hwnd, nullptr);
  SendMessageW(hwnd, BM_CLICK, 0, 0);
  // Handles what is still queued before the count is checked, so a handler that ran twice would
  // show as well.
  test::HandleMessagesFor(50);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tarvelo
