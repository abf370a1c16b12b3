// The conversion run of the real converter in a temporary installation: the save dialog answered
// as a user answers it, the PDF that real Ghostscript makes, the remembered folder, the failure
// message, the clean-up and the end.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

#include "ConverterRun.h"
#include "Ghostscript.h"
#include "ScreenUser.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "desktop/Form.h"
#include "system/IniFile.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

constexpr char kFailureMessage[] =
    "Die PDF-Datei konnte leider nicht erstellt werden. Bitte überprüfen Sie, ob sie am gewählten "
    "Zielort über Schreibrechte verfügen.";
constexpr char kPrefix[] = "20240501120000_";

std::string TextJob(const std::string& text) {
  return "%!PS\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (" + text +
         ") show\nshowpage\n";
}

// Blanks, umlauts, "%" and "&"; a double quote where a path may hold one.
std::string Awkward(const std::string& base) {
  std::string name = base + " 100% & 5%d äöüß";
  if (PathDelim == u'/') name += " \"zitiert\"";
  return name;
}

fs::path U8(const std::string& utf8) {
  return ToPath(FromUtf8(utf8));
}

std::u16string WithSep(const fs::path& folder) {
  return IncludeTrailingPathDelimiter(ToU16(folder));
}

std::u16string StoredSavePath(const Installation& inst) {
  return TIniFile(ToU16(SettingsFile(inst))).ReadString(u"settings", u"savepath", u"");
}

// One converter on one claimed job, in an installation of its own.
class ConversionRun {
 public:
  // The job's title follows the printing component's prefix; its page shows text.
  void PutJob(const std::string& jobTitle, const std::string& postScript) {
    title = jobTitle;
    MakeSpoolFolder(inst);
    claimed = inst.spoolDir() / U8(kPrefix + title + ".tmp");
    WriteFile(inst.spoolDir() / U8(kPrefix + title + ".ps"), postScript);
  }
  ~ConversionRun() {
    // Converters that are still about end on the shutdown signal; ours is killed with its handle.
    std::error_code ec;
    if (fs::exists(inst.res(), ec)) WriteFile(inst.res() / "teardown.flag", "");
    fs::permissions(SettingsFile(inst), fs::perms::owner_write, fs::perm_options::add, ec);
  }

  // Starts the converter and waits for its save dialog.
  std::string Dialog() {
    if (!StartConverter(conv, inst)) {
      ADD_FAILURE() << "the converter did not start";
      return {};
    }
    auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
    if (!dialog) ADD_FAILURE() << "no save dialog";
    return dialog.value_or("");
  }

  // After a success: the panel grows to show its buttons.
  bool PanelRevealed() {
    auto panel = WaitForShownWindow(OwnerOf(conv), kSucceededCaption, kProgramWait);
    return panel && PollUntil(
                        [&] {
                          auto g = WindowGeometry(*panel);
                          return g && g->height == 125 + kFrameExtraHeight;
                        },
                        kProgramWait);
  }

  Installation inst;
  std::string title;
  fs::path claimed;
  ChildProcess conv;
};

enum class Answer { ProposedPath, TypedName, TypedPath };
enum class Stored { Nothing, Folder, FolderWithoutSeparator, DeletedFolder, File };
enum class SettingsFault { None, ReadOnly, FolderInItsPlace };

struct SuccessCase {
  const char* name;
  std::string title;
  Stored stored;
  SettingsFault fault;
  bool onDesktop;  // the dialog opens on the desktop folder
  Answer answer;
  std::string typedFolder;  // TypedPath: a folder beside the dialog's, typed as ".." + folder
  std::string typedName;    // TypedName and TypedPath
  std::string pdfName;      // where the PDF lands: the proposed name when empty
};

// The dialog's answers lead to the PDF that Ghostscript makes from the job; the folder of the
// chosen file is remembered with one trailing separator, unless the settings file cannot be
// written, which does not stop the conversion.
TEST(ConverterConversion, ConfirmedDialogGivesThePdfAndRemembersItsFolder) {
  const SuccessCase cases[] = {
      {"proposed name and stored folder full of awkward characters", Awkward("Brief"),
       Stored::Folder, SettingsFault::None, false, Answer::ProposedPath, "", "", ""},
      {"stored folder without its separator", "Rechnung", Stored::FolderWithoutSeparator,
       SettingsFault::None, false, Answer::ProposedPath, "", "", ""},
      {"name typed without extension", "Angebot", Stored::Folder, SettingsFault::None, false,
       Answer::TypedName, "", "Eigener Name", "Eigener Name.pdf"},
      {"stored folder deleted", "Geloescht", Stored::DeletedFolder, SettingsFault::None, true,
       Answer::ProposedPath, "", "", ""},
      {"stored savepath is a file", "Datei", Stored::File, SettingsFault::None, true,
       Answer::ProposedPath, "", "", ""},
      {"settings file replaced by a folder", "Ordner", Stored::Nothing,
       SettingsFault::FolderInItsPlace, true, Answer::ProposedPath, "", "", ""},
      {"read-only settings file, path typed elsewhere", "Schreibschutz", Stored::Folder,
       SettingsFault::ReadOnly, false, Answer::TypedPath, "Andere Ablage 50% & Co",
       "Getippt & 7%.pdf", "Getippt & 7%.pdf"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    ConversionRun run;
    // Under Wine the desktop is shared: names there carry the installation's namespace.
    const std::string text = "Hallo tarvelo " + std::to_string(++number);
    run.PutJob(c.onDesktop ? c.title + " " + ToUtf8(run.inst.ns()) : c.title, TextJob(text));
    const fs::path folder = temp.path() / U8(Awkward("Ablage"));
    fs::create_directories(folder);

    switch (c.stored) {
      case Stored::Nothing:
        break;
      case Stored::Folder:
        StoreSavePath(run.inst, WithSep(folder));
        break;
      case Stored::FolderWithoutSeparator:
        StoreSavePath(run.inst, ToU16(folder));
        break;
      case Stored::DeletedFolder:
        StoreSavePath(run.inst, WithSep(temp.path() / "weg"));
        break;
      case Stored::File:
        WriteFile(temp.path() / "kein Ordner", "");
        StoreSavePath(run.inst, ToU16(temp.path() / "kein Ordner"));
        break;
    }
    const fs::path settings = SettingsFile(run.inst);
    std::optional<std::u16string> unchanged;
    if (c.fault == SettingsFault::FolderInItsPlace) fs::create_directories(settings);
    if (c.fault == SettingsFault::ReadOnly) {
      fs::permissions(settings,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      // A user who may write it all the same (root on Linux) sees the folder remembered.
      try {
        TIniFile(ToU16(settings)).WriteString(u"settings", u"savepath", StoredSavePath(run.inst));
      } catch (const Exception&) {
        unchanged = StoredSavePath(run.inst);
      }
    }
    fs::path target = c.onDesktop ? DesktopOf(run.inst) : folder;
    if (c.answer == Answer::TypedPath) target = temp.path() / U8(c.typedFolder);
    fs::create_directories(target);
    const fs::path pdf = target / U8(c.pdfName.empty() ? run.title + ".pdf" : c.pdfName);

    const std::string dialog = run.Dialog();
    ASSERT_FALSE(dialog.empty());
    EXPECT_TRUE(fs::exists(run.claimed)) << "claimed before the dialog opens";
    switch (c.answer) {
      case Answer::ProposedPath:
        ASSERT_TRUE(PressReturn(dialog));
        break;
      case Answer::TypedName:
        ASSERT_TRUE(TypeAndReturn(dialog, c.typedName));
        break;
      case Answer::TypedPath:
        // Relative to the dialog's folder: Qt's name completion, busy with a crowded /tmp while
        // other tests run, would lose keys of a path typed from the root.
        ASSERT_TRUE(TypeAndReturn(
            dialog, ToUtf8(ToU16(fs::path("..") / U8(c.typedFolder) / U8(c.typedName)))));
        break;
    }

    EXPECT_TRUE(run.PanelRevealed()) << "no success shown";
    EXPECT_TRUE(fs::exists(pdf)) << pdf.string();
    const auto pageText = PdfText(pdf);
    EXPECT_TRUE(pageText && pageText->find(text) != std::string::npos);
    const auto size = PdfPageSize(pdf);
    EXPECT_TRUE(size && std::abs(size->width - 595) < 1 && std::abs(size->height - 842) < 1);
    EXPECT_EQ(FileNames(run.inst.spoolDir()), std::set<std::string>{}) << "claimed file deleted";
    if (c.fault == SettingsFault::FolderInItsPlace) {
      EXPECT_TRUE(fs::is_directory(settings));
    } else {
      EXPECT_EQ(ToUtf8(StoredSavePath(run.inst)), ToUtf8(unchanged.value_or(WithSep(target))));
    }
    EXPECT_TRUE(Boxes(run.inst).empty());

    // After a success the panel decides the end; the shutdown signal comes first here.
    EXPECT_TRUE(run.conv.Running());
    WriteFile(run.inst.res() / "stop.flag", "");
    EXPECT_EQ(run.conv.WaitExit(kProgramWait), 0);
    if (c.onDesktop) fs::remove(pdf);
  }
}

// The folder chosen is remembered before the next job's dialog may open: that dialog, of the
// converter the first one starts for the job it leaves, opens there.
TEST(ConverterConversion, NextDialogOpensWhereTheLastOneSaved) {
  TempDir temp;
  Installation inst;
  PutJobs(inst, {std::string(kPrefix) + "Erster.ps"});
  const fs::path first = temp.path() / "erster Ordner";
  const fs::path chosen = temp.path() / "gewählt";
  fs::create_directories(first);
  fs::create_directories(chosen);
  StoreSavePath(inst, WithSep(first));
  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));
  auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
  ASSERT_TRUE(dialog);
  PutJobs(inst, {std::string(kPrefix) + "Zweiter.ps"});  // waits while the dialog is open
  ASSERT_TRUE(TypeAndReturn(*dialog, ToUtf8(ToU16(fs::path("..") / "gewählt" / "Erster.pdf"))));

  const WindowOwner anyConverter{0, inst.converter()};
  std::optional<std::string> next;
  ASSERT_TRUE(PollUntil(
      [&] {
        for (const std::string& w : ShownWindows(anyConverter, kSaveDialogCaption)) {
          if (w != *dialog) next = w;
        }
        return next.has_value();
      },
      kProgramWait));
  ASSERT_TRUE(PressReturn(*next));
  EXPECT_TRUE(PollUntil([&] { return fs::exists(chosen / "Zweiter.pdf"); }, kProgramWait))
      << "the second PDF goes where its dialog opened: the folder just chosen";
  EXPECT_FALSE(fs::exists(first / "Zweiter.pdf"));
  WriteFile(inst.res() / "stop.flag", "");
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
}

struct FailureCase {
  const char* name;
  Ghostscript ghostscript;
  std::string postScript;
  const char* which;  // the start of the message's second line: which failure it was
};

// Whatever keeps the PDF from being made, the user hears of it; the job is gone all the same, the
// folder is remembered, no half PDF is left, and the program ends.
TEST(ConverterConversion, FailedConversionIsReportedThenTheJobIsDeletedAndTheProgramEnds) {
  const FailureCase cases[] = {
      {"Ghostscript missing", Ghostscript::None, TextJob("Hallo"),
       "Ghostscript ließ sich nicht starten ("},
      {"Ghostscript fails on a broken job", Ghostscript::Real, "%!PS\n(unterminated\n",
       "Ghostscript hat mit dem Code 1 abgebrochen."},
      {"Ghostscript fails part way", Ghostscript::Real,
       "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
       "1 1 40 { 72 720 moveto (Seite) show showpage } for\nnosuchcommand\n",
       "Ghostscript hat mit dem Code 1 abgebrochen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    ConversionRun run;
    run.PutJob("Rechnung", c.postScript);
    run.inst.UseGhostscript(c.ghostscript);
    const fs::path folder = temp.path() / U8(Awkward("Ablage"));
    fs::create_directories(folder);
    StoreSavePath(run.inst, ToU16(folder));

    const std::string dialog = run.Dialog();
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(PressReturn(dialog));
    auto box = WaitForBox(run.inst, 1, kProgramWait);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "tarvelo");
    EXPECT_EQ(box->kind, "info");
    EXPECT_EQ(box->text.substr(0, box->text.find('\n')), kFailureMessage);
    EXPECT_EQ(box->text.find(std::string("\n") + c.which), box->text.find('\n')) << box->text;
    EXPECT_EQ(ToUtf8(StoredSavePath(run.inst)), ToUtf8(WithSep(folder)))
        << "remembered before the conversion, whatever its outcome";
    EXPECT_TRUE(run.conv.Running()) << "the converter must wait for the box";

    ASSERT_TRUE(ConfirmBox(run.conv, "tarvelo", kProgramWait));
    EXPECT_EQ(run.conv.WaitExit(kProgramWait), 0);
    EXPECT_EQ(FileNames(run.inst.spoolDir()), std::set<std::string>{});
    EXPECT_EQ(FileNames(folder), std::set<std::string>{}) << "no part of a PDF stays";
    EXPECT_FALSE(FindShownWindow(OwnerOf(run.conv), kSucceededCaption));
    EXPECT_EQ(Boxes(run.inst).size(), 1u);
  }
}

// SAFER lets a job write and delete files in Ghostscript's temporary folder: Ghostscript gets one
// of the conversion's own, under every name it may look for, and it goes with the conversion.
TEST(ConverterConversion, GhostscriptGetsATemporaryFolderOfItsOwnThatGoesWithTheRun) {
  TempDir temp;
  ConversionRun run;
  run.PutJob("Rechnung", TextJob("Hallo"));
  run.inst.UseGhostscript(Ghostscript::Recording);
  StoreSavePath(run.inst, ToU16(temp.path()));
  const std::string dialog = run.Dialog();
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(PressReturn(dialog));
  ASSERT_TRUE(run.PanelRevealed());

  std::istringstream lines(ReadFile(run.inst.ghostscript().parent_path() / "environment"));
  std::set<std::string> folders;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    const size_t eq = line.find('='), space = line.rfind(' ');
    ASSERT_TRUE(eq != std::string::npos && space != std::string::npos && space > eq);
    EXPECT_EQ(line.substr(space + 1), "1") << "a folder while Ghostscript runs";
    folders.insert(line.substr(eq + 1, space - eq - 1));
  }
  ASSERT_EQ(folders.size(), 1u) << "one folder under every name";
  const fs::path folder = U8(*folders.begin());
  EXPECT_NE(folder, fs::temp_directory_path()) << "not the temporary folder others share";
  EXPECT_FALSE(fs::exists(folder)) << "removed after the conversion";
  EXPECT_TRUE(Boxes(run.inst).empty());
}

// The shutdown signal reaches the converter inside its dialog, which stays open for the user.
// Confirmed afterwards, the dialog leads nowhere: the job stays claimed in the spool folder for a
// later start, nothing is remembered and Ghostscript does not run.
TEST(ConverterConversion, ShutdownSignalDuringTheDialogLeavesTheJobAndEndsAfterIt) {
  TempDir temp;
  ConversionRun run;
  run.PutJob("Rechnung", TextJob("Hallo"));
  run.inst.UseGhostscript(Ghostscript::Recording);
  StoreSavePath(run.inst, ToU16(temp.path()));
  const std::string settingsBefore = ReadFile(SettingsFile(run.inst));

  const std::string dialog = run.Dialog();
  ASSERT_FALSE(dialog.empty());
  WriteFile(run.inst.res() / "update.flag", "");
  SleepMs(1500);
  EXPECT_TRUE(run.conv.Running());
  EXPECT_EQ(FindShownWindow(OwnerOf(run.conv), kSaveDialogCaption), dialog) << "dialog closed";

  ASSERT_TRUE(PressReturn(dialog));
  EXPECT_EQ(run.conv.WaitExit(kProgramWait), 0);
  EXPECT_EQ(FileNames(run.inst.spoolDir()),
            std::set<std::string>{ToUtf8(ToU16(run.claimed.filename()))});
  EXPECT_EQ(ReadFile(SettingsFile(run.inst)), settingsBefore);
  EXPECT_EQ(run.inst.RecordedGhostscriptArguments(), std::nullopt);
  EXPECT_EQ(FileNames(temp.path()), std::set<std::string>{});
  EXPECT_TRUE(Boxes(run.inst).empty());
}

}  // namespace
}  // namespace tarvelo::test
