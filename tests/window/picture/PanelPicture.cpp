// Shows the converter's own panel (its real form class) in one state, for a picture of it:
//   tarvelo_panel_picture sliding|busy|countdown|dialog
// Prints "ready <left> <top> <width> <height>" once the state is reached and keeps the panel
// until it is ended (or after a minute). "dialog" is the converter's save dialog as the
// conversion run shows it, opening in the current folder, with "ready" once it has been shown
// for a moment (the panel's numbers then stand for nothing).
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Backdrop.h"
#include "PanelPicture.h"
#include "TarveloMain.h"
#include "core/Paths.h"
#include "desktop/Application.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

using namespace tarvelo;
using converter::TMainForm;

namespace {

int ShowSaveDialog(TMainForm& form) {
  const std::u16string folder =
      IncludeTrailingPathDelimiter(std::filesystem::current_path().u16string());
  form.PrepareSaveDialog(folder, folder + u"20270102120000_Rechnung Januar.tmp");
  int ticks = 0;
  TTimer driver;
  driver.SetInterval(50);
  driver.OnTimer = [&](TObject*) {
    if (++ticks == 40) {
      std::printf("ready 0 0 0 0\n");
      std::fflush(stdout);
    }
  };
  driver.SetEnabled(true);
  form.SaveDialog.Execute();
  return 0;
}

}  // namespace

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
  if (state == "dialog") return ShowSaveDialog(*form);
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
