// What the Qt backend promises beyond the portable behaviour: the window kind and frame, the
// embedded icon, and the message boxes' look and place.
#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <functional>

#include "DesktopTestSupport.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/qt/QtDesktop_p.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo {
namespace {

TEST(QtForm, IsAFramelessTopLevelWindowWithItsClientAreaInside) {
  test::UseApplication();
  TForm form;
  form.SetCaption(u"Erzeuge PDF-Datei");
  form.SetClientHeight(30);
  form.SetClientWidth(194);
  const TForm::Impl& impl = detail::FormAccess::Of(form);

  EXPECT_TRUE(impl.window->isWindow());
  EXPECT_TRUE(impl.window->windowFlags() & Qt::FramelessWindowHint);
  // A normal window, so that it has a task-bar button.
  EXPECT_EQ(impl.window->windowType(), Qt::Window);
  EXPECT_EQ(impl.window->windowTitle(), QStringLiteral("Erzeuge PDF-Datei"));
  EXPECT_EQ(impl.client->parentWidget(), impl.window);
  // The window draws its frame inside itself: 3 pixels at the left, right and bottom, 26 at the
  // top. A client area of 194 by 30 therefore needs a window of 200 by 59.
  EXPECT_EQ(impl.client->geometry(), QRect(3, 26, 194, 30));
}

// Qt hides a widget when its window flags change, so switching stay-on-top on a shown form must
// show it again at its old place and size.
TEST(QtForm, StayOnTopKeepsPlaceAndVisibility) {
  test::UseApplication();
  TForm form;
  form.SetClientHeight(30);
  form.SetClientWidth(194);
  form.SetLeft(300);
  // Lies wholly below the screen, a place that is easily corrected to a visible one when the
  // window is shown again.
  form.SetTop(ScreenHeight() + 500);
  form.Show();
  form.SetStayOnTop(true);
  test::HandleMessagesFor(50);
  EXPECT_TRUE(detail::FormAccess::Of(form).window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(detail::FormAccess::Of(form).window->windowType(), Qt::Window);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.Left(), 300);
  EXPECT_EQ(form.Top(), ScreenHeight() + 500);
  EXPECT_EQ(form.Height(), 59);
}

TEST(QtForm, ApplicationIconIsEmbedded) {
  test::UseApplication();
  TForm form;
  form.AssignApplicationIcon();
  EXPECT_FALSE(detail::FormAccess::Of(form).window->windowIcon().isNull());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

struct BoxCase {
  const char* name;
  std::function<void(const std::u16string&)> show;
  QMessageBox::Icon icon;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase;
// without it a failing case prints as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class QtBox : public testing::TestWithParam<BoxCase> {};

// Showing a box blocks until it is closed, so the checks run in a timer that fires inside the
// box's own message loop.
TEST_P(QtBox, HasTitleIconOneOkAndSitsInTheMiddleOfThePrimaryScreen) {
  test::UseApplication();
  bool inspected = false;
  TTimer inspect;
  inspect.SetInterval(50);
  inspect.OnTimer = [&](TObject*) {
    // Switched off first, so that no second tick inspects or closes anything.
    inspect.SetEnabled(false);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    inspected = true;
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(test::kTestTitle));
    EXPECT_EQ(box->text(), QStringLiteral("Text mit Ümlaut"));
    EXPECT_EQ(box->icon(), GetParam().icon);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The distance is the sum of both axes, so 2 allows the centre to be one pixel off in each, as
    // halving odd sizes can cause.
    EXPECT_LE((box->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    // Without this the box stays open and the call that showed it never returns.
    test::CloseOpenBox();
  };
  inspect.SetEnabled(true);
  GetParam().show(u"Text mit Ümlaut");
  // Fails when the box returned without the timer having found it, in which case none of the
  // checks above ran.
  EXPECT_TRUE(inspected);
}

// The two ways to show a box differ only in the icon expected; the case names become part of the
// test names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QtBox,
    testing::Values(
        BoxCase{"Message", [](const std::u16string& t) { ShowMessage(t); }, QMessageBox::NoIcon},
        BoxCase{"Error", [](const std::u16string& t) { Application().ShowException(t); },
                QMessageBox::Critical}),
    [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvelo
