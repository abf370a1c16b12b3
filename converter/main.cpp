/*
 * Initialises the desktop application, creates the converter's main form and runs the application
 * until it ends, then returns 0.
 */
#include "TarveloMain.h"
#include "desktop/Application.h"
#include "desktop/ProgramMain.h"

using namespace tarvelo;
using namespace tarvelo::converter;

int ProgramMain(int /*argCount*/) {
  Application().Initialize();
  Application().SetMainFormOnTaskBar(true);
  Application().SetTitle(u"tarvelo");
  MainForm = Application().CreateForm<TMainForm>();
  Application().Run();
  return 0;
}
