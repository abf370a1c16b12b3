#include "TarveloMain.h"

#include "ConversionRun.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "desktop/RunAndWait.h"
#include "desktop/Screen.h"
#include "desktop/ShellOpen.h"
#include "system/ClaimHold.h"
#include "system/ConverterTurn.h"
#include "system/ErrorText.h"
#include "system/FileSystem.h"
#include "system/IniFile.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"
#include "system/SpoolJobs.h"
#include "system/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvelo::converter {

std::unique_ptr<TStringList> SpoolFiles;
std::u16string SettingsDir;
std::u16string SpoolDir;
std::u16string Namespace;
int32_t CloseCountdown = 0;
bool ShutdownFlag = false;
bool StopRequested = false;
TMainForm* MainForm = nullptr;

namespace {
const char16_t kNamespaceFailure[] =
    u"spoolvane.exe: Beim Einlesen der Datei \"res\\global.ini\" ist ein Fehler aufgetreten.";
// A namespace that cannot name one folder level would lead the paths out of the spool tree.
const char16_t kNamespaceInvalid[] = u"spoolvane.exe: Der Namespace in %s ist ungültig.";
// The turn's lock could not be made where it must lie (not merely held by another converter).
const char16_t kTurnFailure[] =
    u"Druckaufträge können nicht umgewandelt werden: Die Sperre der Umwandlung lässt sich nicht "
    u"anlegen (%s).";
const char16_t kClaimLeft[] =
    u"Der Druckauftrag %s konnte nicht aus dem Spool-Ordner entfernt werden.";

// Held from the claim until the job is done with, so that the next holder of the turn does not
// give it back while it is converted.
TClaimHold ClaimHold;

// Starts the converter for the jobs left, unless one waits in line for the turn already (it
// looks for jobs once it has it) or the shutdown signal came.
void StartSuccessor() {
  if (!ShutdownFlag && !ConverterWaitsInLine(Namespace)) LaunchConverter(GetInstallDir());
}

// Gives the converters' turn back, then looks for waiting jobs, in this order: a job written
// before the release is seen here, and one written after it starts a converter that gets the
// turn. Starts one successor at most, and none for jobs that this converter could not claim
// itself (its successor would fail the same way).
void PassTheTurn(const std::vector<std::u16string>& couldNotClaim = {}) {
  static bool passed = false;
  if (passed) return;
  passed = true;
  ReleaseConverterTurn();
  if (ShutdownFlag || !IsOwnSpoolFolder(SpoolDir)) return;
  if (JobsWaiting(SpoolDir, couldNotClaim)) StartSuccessor();
}

// The job is done with; where it cannot go, the user is told, so that it does not come back at
// every start unnoticed.
void DisposeOf(const std::u16string& claimedFile) {
  if (const std::error_code left = DisposeOfClaim(ClaimHold, claimedFile)) {
    ShowMessage(FormatS(kClaimLeft, claimedFile) + u"\n" + ErrorText(left));
  }
}
}  // namespace

TMainForm::TMainForm()
    : Gauge(this),
      OpenPDFFileButton(this),
      OpenPDFPathButton(this),
      CloseButton(this),
      Label3(this),
      ProcessButton(this),
      SaveDialog(this) {
  SetCaption(u"Erzeuge PDF-Datei");
  SetStayOnTop(true);
  SetShowInTaskBar(true);
  SetMagneticSize(5);
  OnMouseEnter = [this](TObject* s) { FormMouseEnter(s); };
  OnMouseDown = [this](TObject* s, TMouseButton b, int x, int y) { FormMouseDown(s, b, x, y); };

  // Fills the client area at any size: the slide-in and the busy state show nothing else.
  Gauge.SetValue(0);
  Gauge.SetVisible(true);

  struct ButtonPlace {
    TButton& button;
    const char16_t* caption;
    int top;
    void (TMainForm::*handler)(TObject*);
  };
  for (const ButtonPlace& b : {
           ButtonPlace{OpenPDFFileButton, u"PDF-Datei öffnen", 3,
                       &TMainForm::OpenPDFFileButtonClick},
           ButtonPlace{OpenPDFPathButton, u"Speicherort der Datei öffnen", 34,
                       &TMainForm::OpenPDFPathButtonClick},
           ButtonPlace{CloseButton, u"Dieses Fenster schließen", 65, &TMainForm::CloseButtonClick},
       }) {
    b.button.SetCaption(b.caption);
    b.button.SetBounds(8, b.top, 170, 25);
    b.button.SetVisible(false);
    b.button.OnClick = [this, h = b.handler](TObject* s) { (this->*h)(s); };
  }
  OpenPDFFileButton.SetDefault(true);

  Label3.SetCaption(kFirstCountdownText);
  Label3.SetPosition(8, 99);
  Label3.SetVisible(false);

  SaveDialog.Options =
      TSaveOptions{.OverwritePrompt = true, .HideReadOnly = true, .EnableSizing = true};

  struct TimerSetting {
    TTimer& timer;
    int interval;
    void (TMainForm::*handler)(TObject*);
  };
  for (const TimerSetting& t : {
           TimerSetting{PositionTimer, 50, &TMainForm::PositionTimerTimer},
           TimerSetting{GaugeTimer, 50, &TMainForm::GaugeTimerTimer},
           TimerSetting{AfterPDFWasCreatedTimer, 50, &TMainForm::AfterPDFWasCreatedTimerTimer},
           TimerSetting{CloseWindowTimer, 1000, &TMainForm::CloseWindowTimerTimer},
       }) {
    t.timer.SetEnabled(false);
    t.timer.SetInterval(t.interval);
    t.timer.OnTimer = [this, h = t.handler](TObject* s) { (this->*h)(s); };
  }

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
  OnCloseBoxClick = [this](TObject* s) { CloseBoxClick(s); };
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
  Namespace = ns;
  if (!IsUsableNamespace(ns)) {
    ShowMessage(ns.empty() ? std::u16string(kNamespaceFailure)
                           : FormatS(kNamespaceInvalid, GlobalIniPath(installDir)));
    Application().Terminate();
    OnActivate = nullptr;  // no conversion run may start
    return;
  }

  SetClientHeight(30);
  SetClientWidth(194);

  SettingsDir = ComposeSettingsDir(GetAppDataDir(), ns);
  // Without it the folder chosen is merely not remembered: writing it fails and says nothing.
  if (!DirectoryExists(SettingsDir)) static_cast<void>(ForceDirectories(SettingsDir));

  SpoolDir = ComposeSpoolDir(GetCommonAppDataDir(), ns, GetLoginName());
  SpoolFiles = std::make_unique<TStringList>();
  // Only the holder of the turn lists and claims (the entry took it, or ended without it); a
  // converter started otherwise ends as one that found nothing. A folder that is not the user's
  // own (a link, another's, open to others) counts as missing.
  if (const TLockTry turn = TakeConverterTurn(ns); turn == TLockTry::Taken) {
    std::vector<std::u16string> jobs;
    if (IsOwnSpoolFolder(SpoolDir)) {
      // Claimed jobs whose converter ended before finishing them (shutdown signal, crash).
      ReturnClaimedJobs(SpoolDir);
      FindFiles(*SpoolFiles, SpoolDir, u"*" + std::u16string(spool::kJobExtension), false, false,
                true);
      for (const TListEntry& entry : *SpoolFiles) {
        if (spool::IsJobName(ExtractFileName(entry.Text))) jobs.push_back(entry.Text);
      }
    }
    SpoolFiles->clear();
    if (const std::optional<TClaim> claim = ClaimFirstJob(jobs, ClaimHold)) {
      for (size_t i = claim->index; i < jobs.size(); ++i) SpoolFiles->push_back({jobs[i], 0});
      (*SpoolFiles)[0].Text = claim->path;
      // More jobs wait: their converter starts now and waits in line, ready when this dialog is
      // answered, instead of starting only then.
      if (SpoolFiles->size() > 1) StartSuccessor();
    } else {
      PassTheTurn(jobs);
    }
  } else if (turn == TLockTry::Failed) {
    // No converter of this user could ever convert: say so instead of ending silently.
    ShowMessage(FormatS(kTurnFailure, ConverterTurnFailure()));
  }

  // Parked below the screen, right edge on the work area's right edge (the screen's, unless a bar
  // lies there), until the run slides it in.
  SetLeft(WorkArea().Right - Width());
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

namespace {
const char16_t kSaveDialogTitle[] = u"Wohin möchten Sie die PDF-Datei speichern";
const char16_t kConversionFailure[] =
    u"Die PDF-Datei konnte leider nicht erstellt werden. Bitte überprüfen Sie, ob sie am "
    u"gewählten Zielort über Schreibrechte verfügen.";
// The second line of the failure message: which failure it was.
const char16_t kNoTempFolder[] = u"Es ließ sich kein temporärer Ordner anlegen (%s).";
const char16_t kGhostscriptNotStarted[] = u"Ghostscript ließ sich nicht starten (%s).";
const char16_t kGhostscriptFailed[] = u"Ghostscript hat mit dem Code %s abgebrochen.";
const char16_t kSettingsSection[] = u"settings";
const char16_t kSavePathKey[] = u"savepath";
}  // namespace

void TMainForm::PrepareSaveDialog(const std::u16string& saveFolder,
                                  const std::u16string& claimedFile) {
  SaveDialog.Title = kSaveDialogTitle;
  SaveDialog.InitialDir = saveFolder;
  SaveDialog.Filter = u"PDF-Datei|*.pdf";
  SaveDialog.DefaultExt = u"pdf";
  SaveDialog.FilterIndex = 1;
  SaveDialog.FileName = saveFolder;
  if (!saveFolder.ends_with(PathDelim)) SaveDialog.FileName += PathDelim;
  SaveDialog.FileName += ProposedFileName(claimedFile);
}

void TMainForm::ProcessButtonClick(TObject* /*Sender*/) {
  bool endMark = false;
  const std::u16string claimedFile = (*SpoolFiles)[0].Text;
  TIniFile ini(ComposeSettingsFile(SettingsDir));

  std::u16string saveFolder = ini.ReadString(kSettingsSection, kSavePathKey, u"");
  if (saveFolder.empty()) saveFolder = GetDesktopDir();
  if (!DirectoryExists(saveFolder)) saveFolder = GetDesktopDir();

  PrepareSaveDialog(saveFolder, claimedFile);
  if (!SaveDialog.Execute()) {
    endMark = true;
  } else {
    // The shutdown handler ran inside the dialog and has asked to end already: leave the job
    // in the spool folder for the next start, untouched.
    if (ShutdownFlag) return;

    ConversionStarted();
    try {
      ini.WriteString(kSettingsSection, kSavePathKey, ExtractFilePath(SaveDialog.FileName));
    } catch (const Exception&) {
      // The folder is merely not remembered; the PDF does not depend on it.
    }
    // The dialog is answered and its folder remembered: the next job's dialog may come (opening
    // there) while this one converts.
    PassTheTurn();
    const int32_t result = Convert(claimedFile);
    ConversionEnded();
    if (StopRequested) {
      endMark = true;
    } else if (result != 0) {
      // The message users know, and which of the failures it stands for.
      ShowMessage(std::u16string(kConversionFailure) + u"\n" + FailureCause);
      endMark = true;
    } else {
      ConversionSucceeded();
    }
  }

  DisposeOf(claimedFile);
  PassTheTurn();
  if (endMark) Application().Terminate();
}

int32_t TMainForm::Convert(const std::u16string& claimedFile) {
  // Beyond as many conversions at once as there are cores, this one waits, its panel busy.
  // A slot that cannot be had at all bounds nothing: the conversion runs without one.
  while (TakeConversionSlot(Namespace) == TLockTry::Busy) {
    if (StopRequested) {
      ReleaseConversionSlot();
      return -1;
    }
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(ConversionSlotPause(Namespace)));
  }
  if (StopRequested) {
    ReleaseConversionSlot();
    return -1;
  }
  // Ghostscript may write temporary files even under SAFER: only into a folder of ours.
  int32_t result = -1;
  {
    TTempFolder temp;
    if (const std::error_code noFolder = temp.Make()) {
      FailureCause = FormatS(kNoTempFolder, ErrorText(noFolder));
    } else {
      std::error_code notStarted;
      TRunOptions options;
      options.startFailure = &notStarted;
      options.environment = {
          {u"TMPDIR", temp.Path()}, {u"TEMP", temp.Path()}, {u"TMP", temp.Path()}};
      options.stopRequested = [] { return StopRequested; };
      const TOutputBefore before(SaveDialog.FileName);
      result = RunAndWait(GhostscriptCommandLine(GetInstallDir(), SaveDialog.FileName, claimedFile),
                          SW_HIDE_MODE, options);
      if (notStarted) {
        FailureCause = FormatS(kGhostscriptNotStarted, ErrorText(notStarted));
      } else if (result != 0) {
        FailureCause = FormatS(kGhostscriptFailed, IntToStr(result));
      }
      // A failed or stopped conversion leaves no part of a PDF behind.
      if (result != 0 || StopRequested) before.RemoveWhatTheRunLeft();
    }
  }
  ReleaseConversionSlot();
  return result;
}

void TMainForm::CloseBoxClick(TObject* /*Sender*/) {
  StopRequested = true;
}

void TMainForm::ConversionStarted() {
  // A lone panel slides up from below the screen; one above others shown appears at its place
  // at once rather than slide across them.
  Place = TakePanelPlace(Namespace);
  if (Place > 0) {
    MoveTo(PlaceCorner().first - Width(), PlaceBottom() - Height());
  } else {
    MoveTo(Left(), ScreenHeight());
  }
  PositionTimer.SetEnabled(true);
  Gauge.SetVisible(true);
  GaugeTimer.SetEnabled(true);
  SetCloseBox(true, kStopHint);
}

void TMainForm::ConversionEnded() {
  SetCloseBox(false);
}

void TMainForm::ConversionSucceeded() {
  SetCaption(u"PDF-Datei erzeugt");
  AfterPDFWasCreatedTimer.SetEnabled(true);
}

namespace {
// The panel's client height once its buttons are revealed: the height of a place in the column.
constexpr int kRevealedClientHeight = 125;
}  // namespace

// While several panels are shown, each has its place in a column at the work area's right edge,
// place 0 on the work area's bottom edge (the work area's, not the screen's: with a bar at the
// top the screen's height would leave a gap below the panel), the next ones above it, each as
// high as a revealed panel; a column that is full goes on in the next one to the left.
std::pair<int, int> TMainForm::PlaceCorner() {
  const TRect area = WorkArea();
  const int place = Place > 0 ? Place : 0;
  const int height = Height() - ClientHeight() + kRevealedClientHeight;
  const int perColumn = std::max(1, (area.Bottom - area.Top) / height);
  return {area.Right - place / perColumn * Width(), area.Bottom - place % perColumn * height};
}

int TMainForm::PlaceBottom() {
  return PlaceCorner().second;
}

void TMainForm::MoveTo(int left, int top) {
  SetLeft(left);
  SetTop(top);
  Placed = {Left(), Top()};
}

// A panel the user has moved stays where the user put it, and its place may go to the next one.
bool TMainForm::MovedByTheUser() {
  if (!MovedAway && (Left() != Placed.first || Top() != Placed.second)) {
    MovedAway = true;
    ReleasePanelPlace();
  }
  return MovedAway;
}

void TMainForm::PositionTimerTimer(TObject* /*Sender*/) {
  Show();
  if (MovedByTheUser()) {
    PositionTimer.SetEnabled(false);
    return;
  }
  MoveTo(Left(), Top() - 10);
  if (Top() < PlaceBottom() - Height()) {
    PositionTimer.SetEnabled(false);
    MoveTo(Left(), PlaceBottom() - Height());
  }
}

void TMainForm::GaugeTimerTimer(TObject* /*Sender*/) {
  Gauge.SetValue(Gauge.Value() + 4);
  Gauge.Repaint();
  if (Gauge.Value() == 100) Gauge.SetValue(0);
}

void TMainForm::AfterPDFWasCreatedTimerTimer(TObject* /*Sender*/) {
  GaugeTimer.SetEnabled(false);
  Gauge.SetVisible(false);
  OpenPDFFileButton.SetVisible(true);
  CloseButton.SetVisible(true);
  OpenPDFPathButton.SetVisible(true);
  Label3.SetVisible(true);
  // Growing upwards, its bottom edge where it is.
  const bool moved = MovedByTheUser();
  const int bottom = Top() + Height();
  MoveTo(Left(), Top() - 10);
  SetClientHeight(ClientHeight() + 10);
  if (ClientHeight() < kRevealedClientHeight + 1) return;
  SetClientHeight(kRevealedClientHeight);
  AfterPDFWasCreatedTimer.SetEnabled(false);
  MoveTo(Left(), (moved ? bottom : PlaceBottom()) - Height());
  CloseWindowTimer.SetEnabled(true);
}

void TMainForm::CloseWindowTimerTimer(TObject* /*Sender*/) {
  if (CloseCountdown == 1) Application().Terminate();
  --CloseCountdown;
  Label3.SetCaption(CountdownText(CloseCountdown));
}

void TMainForm::FormMouseEnter(TObject* /*Sender*/) {
  CloseWindowTimer.SetEnabled(false);
  Label3.SetVisible(false);
}

void TMainForm::FormMouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, int /*X*/, int /*Y*/) {
  BeginWindowDrag();
}

void TMainForm::OpenPDFFileButtonClick(TObject* /*Sender*/) {
  ShellOpen(*this, SaveDialog.FileName);
  Application().Terminate();
}

void TMainForm::OpenPDFPathButtonClick(TObject* /*Sender*/) {
  ShellOpen(*this, ExtractFilePath(SaveDialog.FileName));
  Application().Terminate();
}

void TMainForm::CloseButtonClick(TObject* /*Sender*/) {
  Application().Terminate();
}

std::u16string CountdownText(int32_t seconds) {
  return u"Fenster schließt in " + IntToStr(seconds) + u" Sekunden";
}

}  // namespace tarvelo::converter
