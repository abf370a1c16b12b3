// A close request from outside (window manager close button, Alt+F4, task bar): the window
// manager sends WM_DELETE_WINDOW, which we send here as it would.
#include <gtest/gtest.h>

#include "PrivateDisplay.h"
#include "WindowTestSupport.h"
#include "XClient_linux.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/qt/QtDesktop_p.h"
#include "desktop/Timer.h"

namespace tarvelo {
namespace {

void SendCloseRequest(const TForm& form) {
  ASSERT_TRUE(test::SendCloseRequest(detail::FormAccess::Of(form).window->winId()));
}

TEST(FormClose, CloseRequestOnTheMainWindowEndsTheProgram) {
  test::UseWindowApplication();
  TForm* main = Application().CreateForm<TForm>();
  main->SetCaption(u"Hauptfenster");
  main->SetClientHeight(30);
  main->SetClientWidth(194);
  main->SetLeft(200);
  main->SetTop(200);

  // A second form closed from outside only hides; the program goes on.
  TForm other;
  other.SetClientHeight(30);
  other.SetClientWidth(194);
  other.Show();

  int step = 0;
  bool watchdogFired = false;
  TTimer driver;
  driver.SetInterval(300);
  driver.OnTimer = [&](TObject*) {
    switch (step++) {
      case 0:
        SendCloseRequest(other);
        break;
      case 1:
        EXPECT_FALSE(other.Visible());
        EXPECT_FALSE(Application().Terminated());
        SendCloseRequest(*main);
        break;
      default:
        watchdogFired = step > 20;
        if (watchdogFired) Application().Terminate();
    }
  };
  driver.SetEnabled(true);
  Application().Run();
  EXPECT_EQ(step, 2) << "the close request did not end the main loop before the next tick";
  EXPECT_FALSE(watchdogFired);
}

}  // namespace
}  // namespace tarvelo
