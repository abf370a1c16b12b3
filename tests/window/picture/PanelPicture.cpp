// Shows the converter's own panel (its real form class) in one state, for a picture of it:
//   tarvelo_panel_picture sliding|busy|countdown
// Prints "ready <left> <top> <width> <height>" once the state is reached and keeps the panel
// until it is ended (or after a minute).
#include <cstdio>
#include <memory>

#include "Backdrop.h"
#include "PanelPicture.h"
#include "TarveloMain.h"
#include "desktop/Application.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

using namespace tarvelo;
using converter::TMainForm;

int PanelPictureMain(const std::string& state) {
  Application().Initialize();
  Application().SetTitle(u"tarvelo");
  ShowBackdrop();
  auto form = std::make_unique<TMainForm>();
  form->AssignApplicationIcon();
  form->SetClientHeight(30);
  form->SetClientWidth(194);
  form->SetLeft(ScreenWidth() - form->Width());
  form->SetTop(ScreenHeight() + 500);
  converter::CloseCountdown = 20;
  form->Show();
  form->ConversionStarted();

  const bool sliding = state == "sliding";
  const bool busy = state == "busy";
  int ticks = 0;
  bool reported = false;
  TTimer driver;
  driver.SetInterval(50);
  driver.OnTimer = [&](TObject*) {
    ++ticks;
    if (reported) {
      if (ticks > 1200) Application().Terminate();
      return;
    }
    bool ready = false;
    if (sliding) {
      // A little more than half of it in view, the gauge under way.
      ready = form->Top() <= ScreenHeight() - 35;
      if (ready) form->PositionTimer.SetEnabled(false);
    } else if (busy) {
      ready = !form->PositionTimer.Enabled() && form->Gauge.Value() >= 60;
    } else {
      if (!form->PositionTimer.Enabled() && !form->AfterPDFWasCreatedTimer.Enabled() &&
          !form->CloseWindowTimer.Enabled() && converter::CloseCountdown == 20) {
        form->ConversionEnded();
        form->ConversionSucceeded();
      }
      ready = converter::CloseCountdown <= 17;
    }
    if (!ready) return;
    form->GaugeTimer.SetEnabled(false);
    form->CloseWindowTimer.SetEnabled(false);
    std::printf("ready %d %d %d %d\n", form->Left(), form->Top(), form->Width(), form->Height());
    std::fflush(stdout);
    reported = true;
  };
  driver.SetEnabled(true);
  Application().Run();
  return 0;
}
