#include "TarveloMain.h"
#include "core/SpoolName.h"
#include "desktop/Application.h"
#include "desktop/ProgramMain.h"
#include "system/ConverterTurn.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

using namespace tarvelo;
using namespace tarvelo::converter;

int ProgramMain(int /*argCount*/) {
  // One that cannot have the turn ends before anything is initialised, as it would end after its
  // start-up (no window system, no window: milliseconds instead of a toolkit's start); the holder
  // looks for waiting jobs when it gives the turn back. The start-up takes the turn it holds.
  const std::u16string ns = ReadNamespace(GetInstallDir());
  if (IsUsableNamespace(ns) && !TakeConverterTurn(ns) && ConverterTurnFailure().empty()) return 0;

  Application().Initialize();
  Application().SetMainFormOnTaskBar(true);
  Application().SetTitle(u"tarvelo");
  MainForm = Application().CreateForm<TMainForm>();
  Application().Run();
  return 0;
}
