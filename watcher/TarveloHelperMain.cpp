#include "TarveloHelperMain.h"

#include "system/ChildProcess.h"
#include "system/FileSystem.h"
#include "system/ProgramNames.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo::watcher {

TMainForm* MainForm = nullptr;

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
  if (ns.empty()) {
    ShowMessage(
        u"tarvelohelper.exe: Beim Einlesen der Datei \"res\\global.ini\" ist ein Fehler "
        u"aufgetreten.");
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
  ShutdownChangeNotify.SetDirectory(ComposeShutdownDir(installDir));
  ShutdownChangeNotify.SetActive(true);
}

void TMainForm::SpoolvaneChangeNotifyChangeNotify(TObject* /*Sender*/,
                                                  const std::u16string& /*Dir*/,
                                                  TChangeAction /*Actions*/) {
  // Every event starts one converter; which job it takes is the converter's own claim.
  const std::u16string installDir = GetInstallDir();
  StartProgram(installDir + ConverterProgramName(), installDir);
}

void TMainForm::ShutdownChangeNotifyChangeNotify(TObject* /*Sender*/, const std::u16string& /*Dir*/,
                                                 TChangeAction /*Actions*/) {
  Application().Terminate();
}

}  // namespace tarvelo::watcher
