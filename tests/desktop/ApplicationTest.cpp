// The application's run, quit request, first activation and general error handler.
#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo {
namespace {

using test::kTestTitle;
using Log = std::vector<std::string>;

// Parks a form below the screen, as the converter does, so that no test window gets in the way.
TForm* CreateParkedForm() {
  TForm* form = Application().CreateForm<TForm>();
  form->SetClientHeight(30);
  form->SetClientWidth(194);
  // The top edge lies 500 below the screen's height, so the form can be shown and activated
  // without being seen.
  form->SetTop(ScreenHeight() + 500);
  return form;
}

TEST(Application, TerminateLetsTheHandlerFinishThenEndsRun) {
  test::UseApplication();
  Log log;
  TForm* form = CreateParkedForm();
  // The handlers capture the test's locals by reference. That holds because the form is destroyed
  // inside the run, while those locals still exist.
  form->OnDestroy = [&](TObject*) { log.push_back("destroy"); };
  TTimer timer;
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    log.push_back("tick");
    Application().Terminate();
    log.push_back("after terminate");
  };
  timer.SetEnabled(true);

  EXPECT_TRUE(test::RunWithWatchdog());
  // The timer is never switched off, so a run that went on after Terminate would add a second
  // "tick" here.
  EXPECT_EQ(log, (Log{"tick", "after terminate", "destroy"}));
  // The run has destroyed the form by now, so "form" must not be used after it.
  EXPECT_EQ(Application().MainForm(), nullptr);
}

// The converter's FormCreate may ask to quit at once: nothing must be shown or activated then.
struct QuitOnCreateForm : TForm {
  // The handler is set in the constructor because CreateForm hands out the form too late for a
  // test to set one that runs at its creation.
  QuitOnCreateForm() {
    OnCreate = [](TObject*) { Application().Terminate(); };
  }
};

// The quit request is made before the run starts and must still count then. The run ends at once
// but still destroys the form, which reports that it was never shown.
TEST(Application, TerminateBeforeRunShowsAndActivatesNothing) {
  test::UseApplication();
  Log log;
  TForm* form = Application().CreateForm<QuitOnCreateForm>();
  form->OnActivate = [&](TObject*) { log.push_back("activate"); };
  form->OnDestroy = [&](TObject* sender) {
    log.push_back(static_cast<TForm*>(sender)->Visible() ? "destroy shown" : "destroy hidden");
  };

  EXPECT_TRUE(test::RunWithWatchdog());
  EXPECT_EQ(log, (Log{"destroy hidden"}));
}

TEST(Application, FirstActivationComesOnceAlsoAfterAModalBox) {
  test::UseApplication();
  int activations = 0;
  bool visibleAtActivation = false;
  TForm* form = CreateParkedForm();
  TTimer closer, quit;
  closer.SetInterval(100);
  // Ticks inside the box's own message loop and tries again every 100 ms until a box was there to
  // close.
  closer.OnTimer = [&](TObject*) {
    if (test::CloseOpenBox()) closer.SetEnabled(false);
  };
  quit.SetInterval(300);
  quit.OnTimer = [&](TObject*) { Application().Terminate(); };
  form->OnActivate = [&](TObject* sender) {
    ++activations;
    visibleAtActivation = static_cast<TForm*>(sender)->Visible();
    // Closing the box hands the focus back to the form: that is no new activation.
    closer.SetEnabled(true);
    ShowMessage(u"Aktiviert");
    quit.SetEnabled(true);
  };

  EXPECT_TRUE(test::RunWithWatchdog());
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(visibleAtActivation);
}

TEST(Application, HiddenMainFormIsNeitherShownNorActivated) {
  test::UseApplication();
  Application().SetShowMainForm(false);
  int activations = 0;
  // Starts as true so that the test fails if the quit timer never gets to read the real state.
  bool visible = true;
  TForm* form = CreateParkedForm();
  form->OnActivate = [&](TObject*) { ++activations; };
  TTimer quit;
  quit.SetInterval(200);
  quit.OnTimer = [&](TObject*) {
    // Read during the run, since the form no longer exists once the run has ended.
    visible = form->Visible();
    Application().Terminate();
  };
  quit.SetEnabled(true);

  EXPECT_TRUE(test::RunWithWatchdog());
  EXPECT_EQ(activations, 0);
  EXPECT_FALSE(visible);
}

// The three timers set the order: the box opens at 10 ms, Terminate comes at 100 ms while it is
// open, and the box is closed at 400 ms. Had Terminate closed it, the log would say "no box open".
TEST(Application, TerminateLeavesAnOpenBoxOpenUntilItIsClosed) {
  test::UseApplication();
  test::BoxLog boxes;
  Log log;
  CreateParkedForm();
  TTimer showBox, terminate, close;
  showBox.SetInterval(10);
  showBox.OnTimer = [&](TObject*) {
    // Switched off first: timers go on ticking while the box is open, and this one would open
    // another box every 10 ms.
    showBox.SetEnabled(false);
    log.push_back("box");
    ShowMessage(u"Bitte warten – äöü");
    log.push_back("box closed");
  };
  terminate.SetInterval(100);
  terminate.OnTimer = [&](TObject*) {
    terminate.SetEnabled(false);
    Application().Terminate();
    log.push_back("terminate");
  };
  close.SetInterval(400);
  close.OnTimer = [&](TObject*) {
    close.SetEnabled(false);
    log.push_back(test::CloseOpenBox() ? "closed by user" : "no box open");
  };
  showBox.SetEnabled(true);
  terminate.SetEnabled(true);
  close.SetEnabled(true);

  EXPECT_TRUE(test::RunWithWatchdog());
  EXPECT_EQ(log, (Log{"box", "terminate", "closed by user", "box closed"}));
  EXPECT_EQ(boxes.Lines(), (Log{std::string(kTestTitle) + "\tinfo\tBitte warten – äöü"}));
}

// One kind of exception: the name becomes part of the test's name, raise throws it, and shownText
// is the UTF-8 text expected in the box.
struct EscapingError {
  const char* name;
  std::function<void()> raise;
  std::string shownText;
};
// GoogleTest finds this overload by argument lookup and uses it to print the parameter instead of
// the object's raw bytes.
void PrintTo(const EscapingError& c, std::ostream* os) {
  *os << c.name;
}

class ErrorEscapingATimer : public testing::TestWithParam<EscapingError> {};

TEST_P(ErrorEscapingATimer, IsShownInAnErrorBoxAndTheProgramGoesOn) {
  test::UseApplication();
  test::BoxLog boxes;
  bool wentOn = false;
  CreateParkedForm();
  TTimer failing, closer, later;
  failing.SetInterval(10);
  failing.OnTimer = [&](TObject*) {
    // Has to come before raise(), which leaves the handler by throwing; otherwise the timer would
    // fail again at its next tick.
    failing.SetEnabled(false);
    GetParam().raise();
  };
  closer.SetInterval(50);
  closer.OnTimer = [&](TObject*) { test::CloseOpenBox(); };
  // Fires well after the error and its box, so reaching it shows that messages are still handled.
  later.SetInterval(400);
  later.OnTimer = [&](TObject*) {
    wentOn = true;
    Application().Terminate();
  };
  failing.SetEnabled(true);
  closer.SetEnabled(true);
  later.SetEnabled(true);

  EXPECT_TRUE(test::RunWithWatchdog());
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(boxes.Lines(), (Log{std::string(kTestTitle) + "\terror\t" + GetParam().shownText}));
}

// The two kinds reach the box by different ways: the program's own exception holds UTF-16 text,
// while the what() of a standard one has to be read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorEscapingATimer,
    testing::Values(EscapingError{"OwnException", [] { throw Exception(u"Datei „ä.ps“ fehlt"); },
                                  "Datei „ä.ps“ fehlt"},
                    EscapingError{"StdException",
                                  [] { throw std::runtime_error("Größe unbekannt"); },
                                  "Größe unbekannt"}),
    [](const testing::TestParamInfo<EscapingError>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvelo
