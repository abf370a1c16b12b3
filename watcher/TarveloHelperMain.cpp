#include "TarveloHelperMain.h"

#include "core/Errors.h"
#include "core/Paths.h"
#include "core/SpoolName.h"
#include "system/FileSystem.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"
#include "system/SpoolJobs.h"

namespace tarvelo::watcher {

TMainForm* MainForm = nullptr;

namespace {

// Jobs printed while no watch was armed gave no event we could see, and jobs whose converter
// ended before finishing them (claimed, ".tmp") wait for the next converter. Called once the
// spool watch is armed, so that a job closed while we look still gives an event of its own.
void PickUpWaitingJobs(const std::u16string& spoolDir) {
  if (JobsOrClaimedJobsWaiting(spoolDir)) LaunchConverter(GetInstallDir());
}

std::u16string WithoutTrailingDelim(std::u16string dir) {
  while (dir.size() > 1 && IsFolderDelim(dir.back())) dir.pop_back();
  return dir;
}

// The nearest level above dir that exists (at worst the root, which always does).
std::u16string NearestExistingLevel(const std::u16string& dir) {
  std::u16string level = WithoutTrailingDelim(dir);
  for (;;) {
    const std::u16string parent = WithoutTrailingDelim(ExtractFilePath(level));
    if (parent.empty() || parent.size() >= level.size()) return IncludeTrailingPathDelimiter(level);
    level = parent;
    if (DirectoryExists(level)) return IncludeTrailingPathDelimiter(level);
  }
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
  SpoolvaneChangeNotify.OnDirectoryLost = [this](TObject* s) {
    SpoolvaneChangeNotifyDirectoryLost(s);
  };
  ShutdownChangeNotify.SetAction(TChangeAction::ChangeFileName);
  ShutdownChangeNotify.OnChangeNotify = [this](TObject* s, const std::u16string& d,
                                               TChangeAction a) {
    ShutdownChangeNotifyChangeNotify(s, d, a);
  };
  LevelChangeNotify.SetAction(TChangeAction::ChangeDirName);
  LevelChangeNotify.OnChangeNotify = [this](TObject* s, const std::u16string& d, TChangeAction a) {
    LevelChangeNotifyChangeNotify(s, d, a);
  };
  LevelChangeNotify.OnDirectoryLost = [this](TObject* s) { LevelChangeNotifyDirectoryLost(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TMainForm::FormCreate(TObject* /*Sender*/) {
  const std::u16string installDir = GetInstallDir();
  // A message that waits for its answer still hears the shutdown signal (an installer replacing
  // our files): the shutdown watch is armed before any box, else last, once all else is armed.
  ShutdownChangeNotify.SetDirectory(ComposeShutdownDir(installDir));
  const auto hearShutdown = [this] {
    try {
      ShutdownChangeNotify.SetActive(true);
    } catch (const Exception&) {
      // No res folder: nothing can send the signal.
    }
  };
  const std::u16string ns = ReadNamespace(installDir);
  if (!IsUsableNamespace(ns)) {
    // One that cannot name one folder level would lead the paths out of the spool tree.
    hearShutdown();
    ShowMessage(ns.empty() ? std::u16string(u"tarvelohelper.exe: Beim Einlesen der Datei "
                                            u"\"res\\global.ini\" ist ein Fehler aufgetreten.")
                           : FormatS(u"tarvelohelper.exe: Der Namespace in %s ist ungültig.",
                                     GlobalIniPath(installDir)));
    Application().Terminate();
    return;
  }

  spoolDir_ = ComposeSpoolDir(GetCommonAppDataDir(), ns, GetLoginName());
  // Only the user's own folder is ever made here. Where we may make it and could not, the
  // installation is broken. Where the level above is missing or not ours to write, the printing
  // component's setup makes the levels and the printing component the folder on the user's first
  // job, and we wait for it.
  const bool ready = !ForceSpoolDirectory(spoolDir_);
  if (!ready && MayMakeSpoolFolder(spoolDir_)) {
    hearShutdown();
    ShowMessage(u"korbhelper.exe: Das Spoolvane-PS-Verzeichnis existiert nicht.");
    Application().Terminate();
    return;
  }

  // An arming failure raises (the error handler's box) with the shutdown watch armed.
  try {
    if (ready) {
      ArmSpoolWatch();
    } else {
      AwaitSpoolFolder(true);
    }
  } catch (const Exception&) {
    hearShutdown();
    throw;
  }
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

void TMainForm::SpoolvaneChangeNotifyDirectoryLost(TObject* /*Sender*/) {
  WatchSpoolFolderAgain();
}

void TMainForm::LevelChangeNotifyChangeNotify(TObject* /*Sender*/, const std::u16string& /*Dir*/,
                                              TChangeAction /*Actions*/) {
  WatchSpoolFolderAgain();
}

void TMainForm::LevelChangeNotifyDirectoryLost(TObject* /*Sender*/) {
  WatchSpoolFolderAgain();
}

void TMainForm::ArmSpoolWatch() {
  SpoolvaneChangeNotify.SetDirectory(spoolDir_);
  SpoolvaneChangeNotify.SetActive(true);
  // A folder moved away (or replaced) shows in the level above it; on Windows the spool watch
  // would follow the moved folder without a word.
  try {
    WatchLevel();
  } catch (const Exception&) {
    // The spool watch still reports its folder's loss where the system tells it.
  }
  PickUpWaitingJobs(spoolDir_);
}

// Folders coming and going in the nearest existing level above the spool folder; returns that
// level.
std::u16string TMainForm::WatchLevel() {
  const std::u16string level = NearestExistingLevel(spoolDir_);
  LevelChangeNotify.SetDirectory(level);
  LevelChangeNotify.SetActive(true);
  return level;
}

// Until the spool folder is there (and ours), the nearest existing level above it is watched.
void TMainForm::AwaitSpoolFolder(bool lookAgain) {
  const std::u16string level = WatchLevel();
  // Made while the level watch was not yet armed: the folder, or a level below the one watched
  // (the setup makes both levels one after the other).
  if (lookAgain && (IsOwnSpoolFolder(spoolDir_) || NearestExistingLevel(spoolDir_) != level)) {
    WatchSpoolFolderAgain();
  }
}

// The spool folder went, or folders changed above it (rarely: a user's first job, or ours): made
// again as at start (or found made) and watched afresh, with a look for waiting jobs; otherwise
// awaited. A folder that is not the user's own is never watched.
void TMainForm::WatchSpoolFolderAgain() {
  SpoolvaneChangeNotify.SetActive(false);
  LevelChangeNotify.SetActive(false);
  if (!ForceSpoolDirectory(spoolDir_)) {
    try {
      ArmSpoolWatch();
      return;
    } catch (const Exception&) {
      // Gone again before the watch was armed, or refused: the next change above tries again.
      SpoolvaneChangeNotify.SetActive(false);
      AwaitSpoolFolder(false);
      return;
    }
  }
  AwaitSpoolFolder(true);
}

}  // namespace tarvelo::watcher
