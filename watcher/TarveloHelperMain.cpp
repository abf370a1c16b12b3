#include "TarveloHelperMain.h"

#include "core/Errors.h"
#include "system/FileSystem.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"
#include "system/SpoolJobs.h"

namespace tarvelo::watcher {

TMainForm* MainForm = nullptr;

namespace {
// Jobs printed while no watcher ran gave no event we could see. Called once the spool watch is
// armed, so that a job closed while we look still gives an event of its own.
void PickUpJobsWaitingAtStart(const std::u16string& installDir, const std::u16string& spoolDir) {
  if (JobsWaiting(spoolDir)) LaunchConverter(installDir);
}
}  // namespace

TMainForm::TMainForm() {
  SetCaption(u"korbhelper.exe");
  SetShowInTaskBar(false);
  SpoolvaneChangeNotify.SetAction(TChangeAction::ChangeLastWrite);
  SpoolvaneChangeNotify.OnChangeNotify = [this](TObject* s, const std::u16string& d,
                                                TChangeAction a) {
    SpoolvaneChangeNotifyChangeNotify(s, d, a);
  };
  ShutdownChangeNotify.SetAction(TChangeAction::ChangeFileName);
  ShutdownChangeNotify.OnChangeNotify = [this](TObject* s, const std::u16string& d,
                                               TChangeAction a) {
    ShutdownChangeNotifyChangeNotify(s, d, a);
  };
  OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TMainForm::FormCreate(TObject* /*Sender*/) {
  const std::u16string installDir = GetInstallDir();
  const std::u16string ns = ReadNamespace(installDir);
  if (!IsUsableNamespace(ns)) {
    // One that cannot name one folder level would lead the paths out of the spool tree.
    ShowMessage(ns.empty() ? std::u16string(u"tarvelohelper.exe: Beim Einlesen der Datei "
                                            u"\"res\\global.ini\" ist ein Fehler aufgetreten.")
                           : FormatS(u"tarvelohelper.exe: Der Namespace in %s ist ungültig.",
                                     GlobalIniPath(installDir)));
    Application().Terminate();
    return;
  }

  const std::u16string spoolDir = ComposeSpoolDir(GetCommonAppDataDir(), ns, GetLoginName());
  if (!ForceSpoolDirectory(spoolDir)) {
    ShowMessage(u"korbhelper.exe: Das Spoolvane-PS-Verzeichnis existiert nicht.");
    Application().Terminate();
    return;
  }

  // An arming failure raises and leaves the later watch unarmed.
  SpoolvaneChangeNotify.SetDirectory(spoolDir);
  SpoolvaneChangeNotify.SetActive(true);
  PickUpJobsWaitingAtStart(installDir, spoolDir);
  ShutdownChangeNotify.SetDirectory(ComposeShutdownDir(installDir));
  ShutdownChangeNotify.SetActive(true);
}

void TMainForm::SpoolvaneChangeNotifyChangeNotify(TObject* /*Sender*/,
                                                  const std::u16string& /*Dir*/,
                                                  TChangeAction /*Actions*/) {
  // Every event starts one converter; which job it takes is the converter's own claim.
  LaunchConverter(GetInstallDir());
}

void TMainForm::ShutdownChangeNotifyChangeNotify(TObject* /*Sender*/, const std::u16string& /*Dir*/,
                                                 TChangeAction /*Actions*/) {
  Application().Terminate();
}

}  // namespace tarvelo::watcher
