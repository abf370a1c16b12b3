#include "TarveloMain.h"
#include "core/SpoolName.h"
#include "desktop/Application.h"
#include "desktop/ProgramMain.h"
#include "system/ConverterTurn.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"
#include "system/SpoolJobs.h"

using namespace tarvelo;
using namespace tarvelo::converter;

namespace {
// The first in line waits as long as a user may leave a save dialog open: it is ready when the
// dialog is answered, and those behind it do not start their toolkits one after the other in
// the meantime. Past this, the holder starts a converter itself when it passes the turn on.
constexpr int kTurnWait = 5 * 60 * 1000;

// A converter that cannot have the turn ends before anything is initialised (no window system,
// no window: milliseconds instead of a toolkit's start-up); the holder, or the one in line, looks
// for waiting jobs once it has the turn. The one in line starts its toolkit while it waits. The
// start-up takes the turn held here.
bool MayGoOn() {
  try {
    const std::u16string installDir = GetInstallDir();
    const std::u16string ns = ReadNamespace(installDir);
    if (!IsUsableNamespace(ns)) return true;  // the start-up says so
    // In line as long as there are jobs for those ahead and this one; the toolkit's start, the
    // bulk of a converter's own, overlaps the holder's dialog.
    const std::u16string spoolDir = ComposeSpoolDir(GetCommonAppDataDir(), ns, GetLoginName());
    switch (AwaitConverterTurn(
        ns, ComposeShutdownDir(installDir), kTurnWait, [] { Application().Initialize(); },
        [&](int ahead) { return static_cast<size_t>(ahead) < JobsWaitingCount(spoolDir); })) {
      case TTurnWait::Taken:
        return true;
      case TTurnWait::Signalled:
        return false;  // the shutdown signal: the job stays for the next start
      case TTurnWait::NotTaken:
        return !ConverterTurnFailure().empty();  // the start-up reports a lock that cannot be had
    }
  } catch (...) {
    // Whatever went wrong, the start-up meets it again and reports it.
  }
  return true;
}
}  // namespace

int ProgramMain(int /*argCount*/) {
  if (!MayGoOn()) return 0;
  Application().Initialize();
  Application().SetMainFormOnTaskBar(true);
  Application().SetTitle(u"tarvelo");
  MainForm = Application().CreateForm<TMainForm>();
  Application().Run();
  return 0;
}
