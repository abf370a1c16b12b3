#pragma once
// The converter's main form (namespace tarvelo::converter, apart from the watcher's): start-up, the
// claim of one spool file, the first activation and the reaction to the shutdown signal.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "FileSearch.h"
#include "desktop/Application.h"
#include "desktop/Button.h"
#include "desktop/ChangeNotify.h"
#include "desktop/Gauge.h"
#include "desktop/Label.h"
#include "desktop/SaveDialog.h"
#include "desktop/Timer.h"

namespace tarvelo::converter {

// Program-wide state; lives until the process ends.
extern std::unique_ptr<TStringList> SpoolFiles;  // entry 0 is the claimed file after start-up
extern std::u16string SettingsDir;
extern std::u16string SpoolDir;
extern std::u16string Namespace;  // the installation's, read by the start-up
extern int32_t CloseCountdown;
extern bool ShutdownFlag;
extern bool StopRequested;  // the user stopped the conversion from the panel

class TMainForm : public TForm {
 public:
  TMainForm();

  // Creation order is stacking order: the gauge lies below the buttons and the label.
  TGauge Gauge;
  TButton OpenPDFFileButton;
  TButton OpenPDFPathButton;
  TButton CloseButton;
  TLabel Label3;
  TButton ProcessButton;
  TSaveDialog SaveDialog;
  TTimer PositionTimer;
  TTimer GaugeTimer;
  TTimer AfterPDFWasCreatedTimer;
  TTimer CloseWindowTimer;
  TChangeNotify ShutdownChangeNotify;

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void ShutdownChangeNotifyChangeNotify(TObject* Sender, const std::u16string& Dir,
                                        TChangeAction Actions);
  void ProcessButtonClick(TObject* Sender);

  // The notification panel: slide-in, busy gauge, grow and reveal, countdown, buttons, drag.
  void PositionTimerTimer(TObject* Sender);
  void GaugeTimerTimer(TObject* Sender);
  void AfterPDFWasCreatedTimerTimer(TObject* Sender);
  void CloseWindowTimerTimer(TObject* Sender);
  void FormMouseEnter(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, int X, int Y);
  void OpenPDFFileButtonClick(TObject* Sender);
  void OpenPDFPathButtonClick(TObject* Sender);
  void CloseButtonClick(TObject* Sender);
  // The caption bar's close box while the conversion runs: stops it.
  void CloseBoxClick(TObject* Sender);

  // What the conversion run does to the panel: right after the save dialog was confirmed (the
  // panel starts to slide in with the busy gauge), and after the PDF was written (it reveals its
  // buttons and then counts down).
  void ConversionStarted();
  void ConversionEnded();
  void ConversionSucceeded();
  // The save dialog as the conversion run shows it: opening in saveFolder with the name
  // proposed for claimedFile.
  void PrepareSaveDialog(const std::u16string& saveFolder, const std::u16string& claimedFile);

 private:
  // Waits for a conversion slot and runs Ghostscript; its exit code, -1 when it did not run
  // (FailureCause then says why, as after a failed run).
  int32_t Convert(const std::u16string& claimedFile);
  std::u16string FailureCause;

  // The panel's place among those shown at once (-1 before the run, or none to be had), the
  // edges it rests on, and where the handlers last put it.
  int Place = -1;
  std::pair<int, int> Placed{0, 0};
  bool MovedAway = false;
  std::pair<int, int> PlaceCorner();  // its right and bottom edges
  int PlaceBottom();
  void MoveTo(int left, int top);
  bool MovedByTheUser();
};

extern TMainForm* MainForm;

// The first text of Label3, and the countdown's text for the seconds left.
inline constexpr char16_t kFirstCountdownText[] = u"Fenster schließt sich in 20 Sekunden";
std::u16string CountdownText(int32_t seconds);

// The tooltip of the panel's close box while the conversion runs.
inline constexpr char16_t kStopHint[] = u"Umwandlung abbrechen";

// Renames the first listed file that can still be renamed to its claimed name and makes it
// entry 0; clears the list when none could be renamed.

}  // namespace tarvelo::converter
