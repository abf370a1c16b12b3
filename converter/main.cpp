#include "Desktop.h"
#include "ProgramMain.h"
#include "TarveloMain.h"

using namespace tarvelo;

int ProgramMain(int /*argCount*/) {
  Application().Initialize();
  Application().SetMainFormOnTaskBar(true);
  Application().SetTitle(u"tarvelo");
  MainForm = Application().CreateForm<TMainForm>();
  Application().Run();
  return 0;
}
