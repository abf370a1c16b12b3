// The Ghostscript command line run as the conversion runs it, against Ghostscript itself (on
// Windows through the stand-in that hands the job to the Linux Ghostscript) and against a stand-in
// that records what it receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "Ghostscript.h"
#include "Programs.h"
#include "core/CommandLine.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/RunAndWait.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

class GhostscriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool initialised = false;
    if (!initialised) Application().Initialize();
    initialised = true;
  }
};

std::u16string InstallDir(const Installation& inst) {
  return IncludeTrailingPathDelimiter(ToU16(inst.dir()));
}

// Blanks, umlauts, "%" and "&"; a double quote where a path may hold one.
std::u16string AwkwardName() {
  std::u16string name = u"Ablage 100% & 5%%d äöüß";
  if (PathDelim == u'/') name += u" \"zitiert\"";
  return name;
}

constexpr char kPrefix[] = "20240501120000_";

// A claimed spool file: the 15-character prefix, a title, the ".tmp" of the claim.
fs::path PutClaimedJob(const fs::path& spool, const std::string& postScript) {
  fs::create_directories(spool);
  const fs::path job = spool / fs::path(u8"20240501120000_Brief 100% & Größe.tmp");
  WriteFile(job, postScript);
  return job;
}

std::string TextJob(const std::string& text) {
  return "%!PS\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (" + text +
         ") show\nshowpage\n";
}

TEST_F(GhostscriptRunTest, JobBecomesA4PdfAtAChosenPathOfAnyCharacters) {
  Installation inst;
  TempDir temp;
  const fs::path job = PutClaimedJob(temp.path() / "spool", TextJob("Hallo tarvelo"));
  const fs::path folder = temp.path() / ToPath(AwkwardName());
  fs::create_directories(folder);
  const fs::path pdf = folder / ToPath(AwkwardName() + u".pdf");

  const auto cmd = GhostscriptCommandLine(InstallDir(inst), ToU16(pdf), ToU16(job));
  ASSERT_EQ(RunAndWait(cmd, SW_HIDE_MODE), 0);

  ASSERT_TRUE(fs::exists(pdf)) << "the \"%\" must reach the file name single";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "one file, named as chosen";
  const auto text = PdfText(pdf);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Hallo tarvelo"), std::string::npos) << *text;
  const auto size = PdfPageSize(pdf);
  ASSERT_TRUE(size);
  EXPECT_NEAR(size->width, 595, 1);
  EXPECT_NEAR(size->height, 842, 1);
  EXPECT_TRUE(fs::exists(job)) << "Ghostscript only reads the job";
}

TEST_F(GhostscriptRunTest, BrokenJobOrMissingGhostscriptIsNoSuccess) {
  Installation inst;
  TempDir temp;
  const fs::path job = PutClaimedJob(temp.path(), "%!PS\n(unterminated\n");
  const fs::path pdf = temp.path() / "out.pdf";
  const auto cmd = GhostscriptCommandLine(InstallDir(inst), ToU16(pdf), ToU16(job));

  EXPECT_NE(RunAndWait(cmd, SW_HIDE_MODE), 0);
  inst.UseGhostscript(Ghostscript::None);
  EXPECT_EQ(RunAndWait(cmd, SW_HIDE_MODE), -1);
}

// Seventeen arguments, each path whole, whatever it holds; the installation folder has blanks too.
TEST_F(GhostscriptRunTest, GhostscriptReceivesEveryArgumentUnsplit) {
  Installation inst("Tarvelo Drucker 2.0 äö");
  inst.UseGhostscript(Ghostscript::Recording);
  TempDir temp;
  const fs::path job = PutClaimedJob(temp.path() / ToPath(AwkwardName()), "%!PS\n");
  const std::u16string chosen = ToU16(temp.path() / ToPath(AwkwardName() + u".pdf"));
  std::u16string chosenDoubled;
  for (char16_t c : chosen) chosenDoubled += c == u'%' ? u"%%" : std::u16string(1, c);

  const std::vector<std::string> expected = {
      "-q",
      "-dNOPAUSE",
      "-dBATCH",
      "-dSAFER",
      "-sPAPERSIZE=a4",
      "-dPDFFitPage",
      "-dPDFSETTINGS=/prepress",
      "-dEmbedAllFonts=true",
      "-sDEVICE=pdfwrite",
      "-dDoNumCopies",
      "-dAutoRotatePages=/PageByPage",
      "-sOutputFile=" + ToUtf8(chosenDoubled),
      "-c",
      "save",
      "pop",
      "-f",
      ToUtf8(ToU16(job)),
  };
  const auto cmd = GhostscriptCommandLine(InstallDir(inst), chosen, ToU16(job));
  for (int code : {0, 3}) {
    SCOPED_TRACE(code);
    fs::remove(inst.ghostscript().parent_path() / "arguments");
    inst.SetGhostscriptExitCode(code);
    EXPECT_EQ(RunAndWait(cmd, SW_HIDE_MODE), code);
    EXPECT_EQ(inst.RecordedGhostscriptArguments(), expected);
  }
}

// A print job is a PostScript program: with -dSAFER it cannot write beside its PDF. Ghostscript
// runs here as 8.70 does, unrestricted unless asked, so the same job without -dSAFER shows that
// the write is really attempted.
TEST_F(GhostscriptRunTest, SaferKeepsTheJobFromWritingFiles) {
  Installation inst;
  inst.UseGhostscript(Ghostscript::Forwarding);
  TempDir outside(FolderOutsideTmp());
  const fs::path target = outside.path() / "eingeschleust.txt";
  const fs::path job =
      PutClaimedJob(outside.path(), "%!PS\n(" + LinuxPath(target) +
                                        ") (w) file dup (eingeschleust) writestring closefile\n" +
                                        TextJob("Hallo tarvelo"));
  const fs::path pdf = outside.path() / "Brief.pdf";
  auto cmd = GhostscriptCommandLine(InstallDir(inst), ToU16(pdf), ToU16(job));

  EXPECT_NE(RunAndWait(cmd, SW_HIDE_MODE), 0);
  EXPECT_FALSE(fs::exists(target));

  std::erase_if(cmd, [](const TCommandArg& a) { return a.Value == u"-dSAFER"; });
  ASSERT_EQ(RunAndWait(cmd, SW_HIDE_MODE), 0);
  EXPECT_EQ(ReadFile(target), "eingeschleust");
  EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
}  // namespace tarvelo::test
