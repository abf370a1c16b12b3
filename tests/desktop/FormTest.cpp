// The form's frame arithmetic and placement, and the button on it.
#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo {
namespace {

// The frame adds 6 to the width (194 to 200) and 29 to the height (30 to 59, later 125 to 154),
// whether the form is hidden or shown.
TEST(Form, OuterSizeIsClientPlusFrame) {
  test::UseApplication();
  TForm form;
  form.SetClientHeight(30);
  form.SetClientWidth(194);
  EXPECT_EQ(form.ClientWidth(), 194);
  EXPECT_EQ(form.ClientHeight(), 30);
  EXPECT_EQ(form.Width(), 200);
  EXPECT_EQ(form.Height(), 59);

  // Growing keeps the top-left corner where it is.
  form.SetLeft(100);
  form.SetTop(120);
  form.Show();
  form.SetClientHeight(125);
  test::HandleMessagesFor(50);
  EXPECT_EQ(form.Left(), 100);
  EXPECT_EQ(form.Top(), 120);
  EXPECT_EQ(form.Width(), 200);
  EXPECT_EQ(form.Height(), 154);
}

TEST(Form, PlacementIsExactAlsoBelowTheScreen) {
  test::UseApplication();
  struct Place {
    int left, top;
  };
  const Place places[] = {
      {ScreenWidth() - 200, ScreenHeight() + 500},  // parked
      {ScreenWidth() - 200, ScreenHeight()},        // about to slide in
      {0, 0},
      {37, 55},
  };
  // The second pass shows the form before its first placement, since a window that is already on
  // screen may take a move differently from one still hidden.
  for (bool shownFirst : {false, true}) {
    TForm form;
    form.SetClientHeight(30);
    form.SetClientWidth(194);
    if (shownFirst) form.Show();
    for (const Place& place : places) {
      SCOPED_TRACE(testing::Message()
                   << "shown first " << shownFirst << ", at " << place.left << "," << place.top);
      form.SetLeft(place.left);
      form.SetTop(place.top);
      // Read at once and again after 50 ms of messages: the first proves the setters take effect
      // immediately, the second that showing the window and the messages that follow don't shift
      // it.
      EXPECT_EQ(form.Left(), place.left);
      EXPECT_EQ(form.Top(), place.top);
      // From the second place on the form is already visible in both passes, so only the first
      // place of the first pass is set on a hidden form.
      form.Show();
      test::HandleMessagesFor(50);
      EXPECT_EQ(form.Left(), place.left);
      EXPECT_EQ(form.Top(), place.top);
      EXPECT_EQ(form.Width(), 200);
      EXPECT_EQ(form.Height(), 59);
    }
  }
}

TEST(Form, ShowHideAndCaption) {
  test::UseApplication();
  TForm form;
  form.SetCaption(u"Erzeuge PDF-Datei");
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_TRUE(form.Visible());
  form.SetCaption(u"PDF-Datei erzeugt – äöüß");
  EXPECT_EQ(form.Caption(), u"PDF-Datei erzeugt – äöüß");
  form.Hide();
  EXPECT_FALSE(form.Visible());
}

// The limits admit a work area as large as the whole screen, but not an empty one or one that
// reaches beyond it.
TEST(Screen, WorkAreaLiesOnThePrimaryScreen) {
  test::UseApplication();
  const TRect area = WorkArea();
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_GT(ScreenHeight(), 0);
  EXPECT_GE(area.Left, 0);
  EXPECT_GE(area.Top, 0);
  EXPECT_LE(area.Right, ScreenWidth());
  EXPECT_LE(area.Bottom, ScreenHeight());
  EXPECT_LT(area.Left, area.Right);
  EXPECT_LT(area.Top, area.Bottom);
}

TEST(Button, HiddenUntilShownAndClickRunsItsHandler) {
  test::UseApplication();
  TForm form;
  form.Show();
  // Declared after the form, so it is destroyed before the form it sits on.
  TButton button(&form);
  button.SetCaption(u"Dieses Fenster schließen");
  button.SetBounds(8, 65, 170, 25);
  EXPECT_EQ(button.Caption(), u"Dieses Fenster schließen");
  EXPECT_FALSE(button.Visible());

  TObject* sender = nullptr;
  button.OnClick = [&](TObject* s) { sender = s; };
  // The button is still hidden here: a click from code runs the handler regardless, and passes the
  // button itself as the sender.
  button.Click();
  EXPECT_EQ(sender, &button);

  button.SetVisible(true);
  EXPECT_TRUE(button.Visible());
  button.SetVisible(false);
  EXPECT_FALSE(button.Visible());
}

}  // namespace
}  // namespace tarvelo
