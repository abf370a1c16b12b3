#include <gtest/gtest.h>

#include "Ghostscript.h"
#include "ScreenUser.h"
#include "WatcherHarness.h"
#include "core/Text.h"
#include "desktop/Form.h"
#include "system/IniFile.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// The whole road of a job: the watcher starts the real converter for a job written into the spool
// folder, the user types where the PDF goes, Ghostscript makes it, the panel's close button ends
// the converter, and the shutdown signal ends the watcher.
TEST(WatcherEndToEnd, JobWrittenIntoTheSpoolFolderBecomesThePdfTypedIntoTheDialog) {
  Installation inst;
  TempDir pdfs;
  fs::create_directories(inst.settingsDir());
  TIniFile(ToU16(inst.settingsDir() / "tarvelo.ini"))
      .WriteString(u"settings", u"savepath", pdfs.dir());
  const fs::path realConverter = inst.dir() / "converter.keep";
  fs::copy_file(inst.converter(), realConverter);
  // The recorder shows when the watches are armed; then the real converter takes its place.
  UseRecorder(inst);
  ChildProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, inst));
  ASSERT_TRUE(WaitUntilWatching(watcher, inst));
  ReplaceProgram(realConverter, inst.converter());

  WriteFile(inst.spoolDir() / "0123456789abcdeBrief.ps",
            "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 720 moveto (Brief an tarvelo) "
            "show\nshowpage\n");
  const WindowOwner converter{0, inst.converter()};
  auto dialog = WaitForShownWindow(converter, kSaveDialogCaption, Timing().patience);
  ASSERT_TRUE(dialog) << "no converter asked where the PDF goes";
  const fs::path pdf = pdfs.path() / "Getippt & Brief 100%.pdf";
  ASSERT_TRUE(TypeAndReturn(*dialog, ToUtf8(ToU16(pdf))));

  auto panel = WaitForShownWindow(converter, kSucceededCaption, Timing().patience);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(PollUntil(
      [&] {
        auto g = WindowGeometry(*panel);
        return g && g->height == 125 + kFrameExtraHeight;
      },
      Timing().patience))
      << "the panel did not reveal its buttons";
  const auto text = PdfText(pdf);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Brief an tarvelo"), std::string::npos) << *text;
  const auto size = PdfPageSize(pdf);
  ASSERT_TRUE(size);
  EXPECT_NEAR(size->width, 595, 1);
  EXPECT_NEAR(size->height, 842, 1);
  EXPECT_FALSE(fs::exists(inst.spoolDir() / "0123456789abcdeBrief.ps"));
  EXPECT_FALSE(fs::exists(inst.spoolDir() / "0123456789abcdeBrief.tmp"));

  // "Dieses Fenster schließen", the third button, in the middle.
  ASSERT_TRUE(ClickAt(*panel, kFrameBorder + 8 + 85, kFrameBorder + kCaptionHeight + 65 + 12));
  EXPECT_TRUE(
      PollUntil([&] { return !FindShownWindow(converter, kSucceededCaption); }, Timing().patience))
      << "the close button did not end the converter";
  EXPECT_TRUE(watcher.Running());

  WriteFile(inst.res() / "stop.txt", "");
  EXPECT_EQ(watcher.WaitExit(Timing().patience), 0);
  EXPECT_TRUE(Boxes(inst).empty());
}

}  // namespace
}  // namespace tarvelo::test
