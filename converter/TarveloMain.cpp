#include "TarveloMain.h"

#include "core/Paths.h"
#include "desktop/Screen.h"
#include "system/FileSystem.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo::converter {

std::unique_ptr<TStringList> SpoolFiles;
std::u16string SettingsDir;
int32_t CloseCountdown = 0;
bool ShutdownFlag = false;
TMainForm* MainForm = nullptr;

namespace {
const char16_t kNamespaceFailure[] =
    u"spoolvane.exe: Beim Einlesen der Datei \"res\\global.ini\" ist ein Fehler aufgetreten.";
}

TMainForm::TMainForm() : ProcessButton(this) {
  SetCaption(u"Erzeuge PDF-Datei");
  SetStayOnTop(true);
  SetShowInTaskBar(true);
  ShutdownChangeNotify.SetAction(TChangeAction::ChangeFileName);
  ShutdownChangeNotify.OnChangeNotify = [this](TObject* s, const std::u16string& d,
                                               TChangeAction a) {
    ShutdownChangeNotifyChangeNotify(s, d, a);
  };
  ProcessButton.SetCaption(u"Process");
  ProcessButton.SetBounds(48, 178, 75, 25);
  ProcessButton.SetVisible(false);
  ProcessButton.OnClick = [this](TObject* s) { ProcessButtonClick(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

void TMainForm::FormCreate(TObject* /*Sender*/) {
  AssignApplicationIcon();

  // From here on the shutdown signal reaches us, also inside the save dialog and while
  // Ghostscript runs. A missing res folder raises here and skips the rest of the start-up.
  const std::u16string installDir = GetInstallDir();
  ShutdownChangeNotify.SetDirectory(ComposeShutdownDir(installDir));
  ShutdownChangeNotify.SetActive(true);

  const std::u16string ns = ReadNamespace(installDir);
  if (ns.empty()) {
    ShowMessage(kNamespaceFailure);
    Application().Terminate();
    OnActivate = nullptr;  // no conversion run may start
    return;
  }

  SetClientHeight(30);
  SetClientWidth(194);

  SettingsDir = ComposeSettingsDir(GetAppDataDir(), ns);
  if (!DirectoryExists(SettingsDir)) ForceDirectories(SettingsDir);

  const std::u16string spoolDir = ComposeSpoolDir(GetCommonAppDataDir(), ns, GetLoginName());
  SpoolFiles = std::make_unique<TStringList>();
  FindFiles(*SpoolFiles, spoolDir, u"*.ps", false, false, true);
  try {
    ClaimFirstSpoolFile(*SpoolFiles);
  } catch (...) {
    // A claim that goes wrong is no claim; the job stays for a later converter.
  }

  // Parked below the screen, right edge on the screen's right edge, until the run slides it in.
  SetLeft(ScreenWidth() - Width());
  SetTop(ScreenHeight() + 500);
  CloseCountdown = 20;
}

void TMainForm::FormActivate(TObject* /*Sender*/) {
  if (!SpoolFiles || SpoolFiles->empty()) {
    Application().Terminate();
    return;
  }
  ProcessButton.Click();
}

void TMainForm::FormDestroy(TObject* /*Sender*/) {
  SpoolFiles.reset();
}

void TMainForm::ShutdownChangeNotifyChangeNotify(TObject* /*Sender*/, const std::u16string& /*Dir*/,
                                                 TChangeAction /*Actions*/) {
  ShutdownFlag = true;
  Application().Terminate();
}

void TMainForm::ProcessButtonClick(TObject* /*Sender*/) {
  // The conversion run is not built yet: the claimed job stays as it is.
  Application().Terminate();
}

std::u16string ClaimedName(const std::u16string& spoolFile) {
  const size_t nameStart = spoolFile.size() - ExtractFileName(spoolFile).size();
  const size_t dot = spoolFile.rfind(u'.');
  if (dot == std::u16string::npos || dot < nameStart) return spoolFile + u".tmp";
  return spoolFile.substr(0, dot) + u".tmp";
}

void ClaimFirstSpoolFile(TStringList& list) {
  // A rename that fails means another converter took that job first (or it is gone): try the
  // next one, so that no job is ever converted twice or while missing.
  for (size_t i = 0; i < list.size(); ++i) {
    const std::u16string claimed = ClaimedName(list[i].Text);
    if (RenameFile(list[i].Text, claimed)) {
      list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
      list[0].Text = claimed;
      return;
    }
  }
  list.clear();
}

}  // namespace tarvelo::converter
