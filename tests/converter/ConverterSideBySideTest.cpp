// Jobs of one user converted side by side: the save dialogs still come one at a time, but a
// conversion no longer holds up the next job, and a conversion that never ends is stopped from its
// panel.
#include <gtest/gtest.h>

#include "ConverterRun.h"
#include "Ghostscript.h"
#include "ScreenUser.h"
#include "core/Text.h"
#include "desktop/Form.h"
#include "desktop/Screen.h"
#include "system/ConverterTurn.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

constexpr char kBusyCaption[] = "Erzeuge PDF-Datei";
constexpr char kPrefix[] = "20240501120000_";

size_t PdfsIn(const fs::path& dir) {
  size_t n = 0;
  for (const std::string& name : FileNames(dir)) n += name.ends_with(".pdf");
  return n;
}

// A job that never ends (as a runaway driver's output can be) is converted beside ten ordinary
// ones: their dialogs come and their PDFs are made while it runs. Stopped by the close box of its
// panel, it leaves no Ghostscript, no part of a PDF and no job behind.
TEST(ConverterSideBySide, TenJobsConvertWhileANeverEndingOneRunsUntilItsPanelStopsIt) {
  if (ConversionSlotCount() < 2) {
    GTEST_SKIP() << "one core: the endless job holds the only conversion slot";
  }
  Installation inst;
  TempDir out;
  SaveInto(inst, out.path());
  MakeSpoolFolder(inst);
  const fs::path endless = inst.spoolDir() / (std::string(kPrefix) + "Endlos.ps");
  WriteFile(endless, "%!PS\n{} loop\n");

  ChildProcess first;
  ASSERT_TRUE(ConvertWith(first, inst, inst.env()));
  auto panel = WaitForShownWindow(OwnerOf(first), kBusyCaption, kProgramWait);
  ASSERT_TRUE(panel);

  for (int i = 1; i <= 10; ++i) {
    WriteFile(inst.spoolDir() / (std::string(kPrefix) + "Brief " + std::to_string(i) + ".ps"),
              "%!PS\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (Brief) show\n"
              "showpage\n");
  }
  // As the watcher does for the jobs written: one converter, which hands on to the next.
  ChildProcess second;
  ASSERT_TRUE(StartConverter(second, inst));
  const WindowOwner anyConverter{0, inst.converter()};
  const bool tenMade = PollUntil(
      [&] {
        for (const std::string& d : ShownWindows(anyConverter, kSaveDialogCaption)) PressReturn(d);
        return PdfsIn(out.path()) >= 10 && FileNames(inst.spoolDir()).size() == 1;
      },
      std::chrono::seconds(240));
  EXPECT_TRUE(tenMade) << PdfsIn(out.path()) << " PDFs";
  ASSERT_TRUE(first.Running()) << "the endless conversion still runs";
  EXPECT_EQ(FindShownWindow(OwnerOf(first), kBusyCaption), panel) << "its panel still busy";
  EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{std::string(kPrefix) + "Endlos.tmp"});
  EXPECT_TRUE(fs::exists(out.path() / "Endlos.pdf")) << "Ghostscript writes as it goes";

  // The other panels lie where this one lies, above it; they close after their countdown. A PDF
  // is there as soon as its Ghostscript writes, so a panel may still be busy: only this one may be.
  EXPECT_TRUE(PollUntil(
      [&] {
        return ShownWindows(anyConverter, kSucceededCaption).empty() &&
               ShownWindows(anyConverter, kBusyCaption).size() == 1;
      },
      std::chrono::seconds(90)));
  EXPECT_EQ(PdfsIn(out.path()), 11u) << "ten PDFs and the endless one's part";
  auto geometry = WindowGeometry(*panel);
  ASSERT_TRUE(geometry);
  const TRect box = CloseBoxRect(geometry->width);
  // Under Wine a panel that closed may stay on the X server a few seconds more while its program
  // ends, and take the click: it is clicked again, as a user would.
  std::optional<int> code;
  ASSERT_TRUE(PollUntil(
      [&] {
        ClickAt(*panel, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
        code = first.WaitExit(std::chrono::seconds(2));
        return code.has_value();
      },
      kProgramWait));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(out.path() / "Endlos.pdf")) << "no part of a PDF is left";
  EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{}) << "the job is gone";
  EXPECT_TRUE(
      PollUntil([&] { return GhostscriptsOf(inst.spoolDir()).empty(); }, std::chrono::seconds(10)))
      << "Ghostscript ended with its conversion; left: "
      << testing::PrintToString(GhostscriptsOf(inst.spoolDir()));
  EndForwardedGhostscripts(inst.spoolDir());
  EXPECT_TRUE(Boxes(inst).empty());
  WriteFile(inst.res() / "stop.flag", "");
}

// A converter killed during its conversion takes its Ghostscript (and all Ghostscript started)
// with it: nothing of it keeps running on a job that nobody converts any more.
TEST(ConverterSideBySide, KilledConverterLeavesNoGhostscript) {
  Installation inst;
  TempDir out;
  SaveInto(inst, out.path());
  MakeSpoolFolder(inst);
  WriteFile(inst.spoolDir() / (std::string(kPrefix) + "Endlos.ps"), "%!PS\n{} loop\n");
  ChildProcess conv;
  ASSERT_TRUE(ConvertWith(conv, inst, inst.env()));
  ASSERT_TRUE(PollUntil([&] { return !GhostscriptsOf(inst.spoolDir()).empty(); }, kProgramWait));
  conv.Kill();
  EXPECT_TRUE(
      PollUntil([&] { return GhostscriptsOf(inst.spoolDir()).empty(); }, std::chrono::seconds(10)))
      << "left: " << testing::PrintToString(GhostscriptsOf(inst.spoolDir()));
  EndForwardedGhostscripts(inst.spoolDir());
}

}  // namespace
}  // namespace tarvelo::test
