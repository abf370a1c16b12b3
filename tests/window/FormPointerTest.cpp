// The form's pointer events with real input on a plain form: the pointer's entry and the presses
// count only on the bare surface of the client area, not on a control, the caption bar or the
// frame.
#include <gtest/gtest.h>

#include <vector>

#include "DesktopTestSupport.h"
#include "UserInput.h"
#include "desktop/Button.h"
#include "desktop/Form.h"
#include "desktop/Label.h"
#include "desktop/Screen.h"

namespace tarvelo {
namespace {

// The panel's layout in small: a shown button and a label on the client area.
struct PointerForm {
  TForm form;
  TButton button{&form};
  TLabel label{&form};
  int entries = 0;
  std::vector<TMouseButton> presses;

  PointerForm() {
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
  // The pointer to a client point (y < 0: the caption bar); the messages it causes are handled.
  void PointerAt(int x, int y) {
    test::MovePointerToClient(form, x, y);
    test::HandleMessagesFor(150);
  }
  void Click(test::Pointer button) {
    test::PressPointer(button);
    test::ReleasePointer(button);
    test::HandleMessagesFor(150);
  }
};

TEST(FormPointer, EntryAndPressesCountOnlyOnTheBareSurface) {
  test::UseApplication();
  test::MovePointerTo(5, 5);
  PointerForm f;

  f.PointerAt(185, 60);  // bare, right of the button
  EXPECT_EQ(f.entries, 1);
  f.PointerAt(186, 62);  // still bare: no new entry
  EXPECT_EQ(f.entries, 1);
  f.PointerAt(60, 15);   // onto the button
  f.PointerAt(20, 104);  // onto the label
  f.PointerAt(50, -12);  // onto the caption bar
  EXPECT_EQ(f.entries, 1);
  f.PointerAt(100, 70);  // bare again, coming from the caption bar
  EXPECT_EQ(f.entries, 2);

  // A press of any button on a bare point, none on the button or the label. (The left button
  // would click the button, and on bare surface it is the drag, tested with the panel.)
  f.Click(test::Pointer::Right);
  f.Click(test::Pointer::Middle);
  ASSERT_EQ(f.presses.size(), 2u);
  EXPECT_EQ(f.presses[0], TMouseButton::Right);
  EXPECT_EQ(f.presses[1], TMouseButton::Middle);
  for (const auto& [x, y] : {std::pair{60, 15}, std::pair{20, 104}}) {
    f.PointerAt(x, y);
    f.Click(test::Pointer::Right);
  }
  EXPECT_EQ(f.presses.size(), 2u);

  // The pointer stays on the button while the button goes: it is on bare surface now.
  f.PointerAt(60, 15);
  const int before = f.entries;
  f.button.SetVisible(false);
  test::HandleMessagesFor(200);
  EXPECT_EQ(f.entries, before + 1);
  test::MovePointerTo(5, 5);
}

// The close box: hidden, a press there drags like the rest of the caption bar and raises nothing;
// shown, a left click raises OnCloseBoxClick and the window stays where it is; a press taken off
// the box before its release is no click.
TEST(FormPointer, CloseBoxClickIsRaisedOnlyWhileShown) {
  test::UseApplication();
  test::MovePointerTo(5, 5);
  PointerForm f;
  int clicks = 0;
  f.form.OnCloseBoxClick = [&](TObject*) { ++clicks; };
  const TRect box = CloseBoxRect(f.form.Width());
  // In client coordinates, as MovePointerToClient takes them.
  const int x = (box.Left + box.Right) / 2 - kFrameBorder;
  const int y = (box.Top + box.Bottom) / 2 - kFrameBorder - kCaptionHeight;

  f.PointerAt(x, y);
  f.Click(test::Pointer::Left);
  EXPECT_EQ(clicks, 0);

  f.form.SetLeft(400);
  f.form.SetTop(300);
  f.form.SetCloseBox(true, u"Umwandlung abbrechen");
  test::HandleMessagesFor(150);
  f.PointerAt(x, y);
  f.Click(test::Pointer::Left);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.form.Left(), 400);
  EXPECT_EQ(f.form.Top(), 300);

  test::PressPointer(test::Pointer::Left);
  f.PointerAt(x - 40, y);
  test::ReleasePointer(test::Pointer::Left);
  test::HandleMessagesFor(150);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.form.Left(), 400) << "a press on the box drags nothing";

  f.form.SetCloseBox(false);
  f.PointerAt(x, y);
  f.Click(test::Pointer::Left);
  EXPECT_EQ(clicks, 1);
  test::MovePointerTo(5, 5);
}

}  // namespace
}  // namespace tarvelo
