#include "TarveloHelperMain.h"
#include "TarveloHelperMutex.h"
#include "desktop/Application.h"
#include "desktop/ProgramMain.h"

using namespace tarvelo;
using namespace tarvelo::watcher;

int ProgramMain(int argCount) {
  // A second watcher of the namespace ends here, silently, before anything is initialised.
  if (!TarveloHelperMutexStartup(argCount)) {
    ReleaseNamedMutex();
    return 0;
  }

  Application().SetShowMainForm(false);
  Application().SetWindowless(true);
  Application().Initialize();
  Application().SetMainFormOnTaskBar(true);
  Application().SetTitle(u"tarvelohelper");
  if (!GuardFailure().empty()) {
    // Unguarded, the watcher still works; but the user learns why a second one may start.
    ShowMessage(u"Die Sperre des Druckordner-Wächters lässt sich nicht anlegen (" + GuardFailure() +
                u").");
  }
  MainForm = Application().CreateForm<TMainForm>();
  Application().Run();
  ReleaseNamedMutex();
  return 0;
}
