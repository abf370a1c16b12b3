// The file name offered in the save dialog and the Ghostscript command line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "ConversionRun.h"
#include "TestSupport.h"
#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"

namespace tarvelo {
namespace {

// The text with every "|" turned into the platform's path separator.
std::u16string Sep(std::u16string text) {
  for (auto& c : text) {
    if (c == u'|') c = PathDelim;
  }
  return text;
}

// 15 code units, with a "." and blanks that must not count as the title's.
constexpr char16_t kPrefix[] = u"v1.2 Druck 0001";
static_assert(std::char_traits<char16_t>::length(kPrefix) == 15);

TEST(ProposedFileName, TitleAfterThePrefixBecomesThePdfName) {
  const struct {
    const char16_t* title;  // after the prefix, with the ".tmp" of the claim
    const char16_t* proposed;
  } cases[] = {
      {u"Microsoft Word - Brief.docx.tmp", u"Brief.pdf"},
      {u"Rechnung.tmp", u"Rechnung.pdf"},
      {u"Preisliste 2.0.tmp", u"Preisliste 2.pdf"},
      {u"MICROSOFT WORD - Dokument1.tmp", u"Dokument1.pdf"},
      {u"Angebot Microsoft Word - 2012.tmp", u"Angebot 2012.pdf"},
      {u"Microsoft Word - Microsoft Word - Notiz.doc.tmp", u"Notiz.pdf"},
      {u".tmp", u".pdf"},
      {u"MicrosoMicrosoft Word - ft Word - Memo.tmp", u"Microsoft Word - Memo.pdf"},
      {u"mIcRoSoFt wOrD - Größe & 100%.tmp", u"Größe & 100%.pdf"},
      {u"Microsoft Word -Brief.tmp", u"Microsoft Word -Brief.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.title));
    EXPECT_EQ(ProposedFileName(Sep(u"|var|spool.d|tarvelo|") + kPrefix + c.title), c.proposed);
  }
}

TEST(ProposedFileName, CountsCodeUnitsAndOnlyTheNamePart) {
  // A character outside the basic plane is two code units of the prefix.
  EXPECT_EQ(ProposedFileName(Sep(u"|s|") + u"\U0001F5A8 Druck 000001Brief.tmp"), u"Brief.pdf");
  // A name part of 15 units or fewer leaves no title; the folder's name is never taken instead.
  EXPECT_EQ(ProposedFileName(Sep(u"|Ordner mit Titel.d|") + kPrefix), u".pdf");
  EXPECT_EQ(ProposedFileName(Sep(u"|Ordner mit Titel.d|") + u"A.tmp"), u".pdf");
  // Without any "." nothing is cut.
  EXPECT_EQ(ProposedFileName(Sep(u"|s|") + kPrefix + u"X"), u"X.pdf");
  // A claim made round a taken name proposes the same name.
  EXPECT_EQ(ProposedFileName(spool::ClaimedName(Sep(u"|s|") + kPrefix + u"Brief.ps", 7)),
            u"Brief.pdf");
}

// What the printing components name a job leads the converter to the document's title.
TEST(ProposedFileName, JobNamedFromADocumentTitleProposesThatTitle) {
  const struct {
    const char* client;
    const char* own;
    const char16_t* proposed;
  } cases[] = {
      {"brief.pdf", "", u"brief.pdf"},
      {"C:\\brief.rtf", "", u"brief.pdf"},
      {"Preisliste 2.0", "", u"Preisliste 2.0.pdf"},
      {"Microsoft Word - Brief.docx", "", u"Brief.pdf"},
      {"(stdin)", "Quartalsbericht", u"Quartalsbericht.pdf"},
      {"0", "", u"Dokument.pdf"},
  };
  for (const auto& c : cases) {
    const std::string job = spool::JobFileName(
        "202405011200001", spool::TitleForName(spool::DocumentTitle(c.client, c.own)));
    EXPECT_EQ(ToUtf8(ProposedFileName(spool::ClaimedName(FromUtf8(job)))), ToUtf8(c.proposed))
        << c.client;
  }
}

using Element = std::tuple<std::u16string, std::u16string, bool>;  // prefix, value, quoted

std::vector<Element> Elements(const TCommandLine& cmd) {
  std::vector<Element> out;
  for (const auto& a : cmd) out.emplace_back(a.Prefix, a.Value, a.Quoted);
  return out;
}

TEST(GhostscriptCommandLine, ElementsInOrderWithSaferAndDoubledPercent) {
  const std::u16string install = Sep(u"|opt|Tarvelo Drucker 2.0|");
  const std::u16string chosen = Sep(u"|home|jö|Eigene Dateien|100% & 50%% \"fertig\".pdf");
  const std::u16string claimed = Sep(u"|var|spool|tarvelo|jö|") + kPrefix + u"Brief 100%.tmp";

  const std::vector<Element> expected = {
      {u"", Sep(u"|opt|Tarvelo Drucker 2.0|gs|gs8.70|bin|gswin32c.exe"), true},
      {u"", u"-q", false},
      {u"", u"-dNOPAUSE", false},
      {u"", u"-dBATCH", false},
      {u"", u"-dSAFER", false},
      {u"", u"-sPAPERSIZE=a4", false},
      {u"", u"-dPDFFitPage", false},
      {u"", u"-dPDFSETTINGS=/prepress", false},
      {u"", u"-dEmbedAllFonts=true", false},
      {u"", u"-sDEVICE=pdfwrite", false},
      {u"", u"-dDoNumCopies", false},
      {u"", u"-dAutoRotatePages=/PageByPage", false},
      {u"-sOutputFile=", Sep(u"|home|jö|Eigene Dateien|100%% & 50%%%% \"fertig\".pdf"), true},
      {u"", u"-c", false},
      {u"", u"save", false},
      {u"", u"pop", false},
      {u"", u"-f", false},
      {u"", claimed, true},  // read as a file, not as a format: "%" stays single
  };
  EXPECT_EQ(Elements(GhostscriptCommandLine(install, chosen, claimed)), expected);
}

// After a failed run nothing of Ghostscript's stays at the chosen path; a file the user had there
// stays only when the run never touched it.
TEST(OutputBefore, FailedRunRemovesOnlyWhatItWrote) {
  namespace fs = std::filesystem;
  enum class Before { None, File };
  enum class Run { WroteNothing, Wrote, Rewrote };
  const struct {
    const char* name;
    Before before;
    Run run;
    bool left;
  } cases[] = {
      {"a PDF begun where there was none", Before::None, Run::Wrote, false},
      {"no start, nothing there", Before::None, Run::WroteNothing, false},
      {"no start, the old file untouched", Before::File, Run::WroteNothing, true},
      {"the old file overwritten in part", Before::File, Run::Rewrote, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir temp;
    const fs::path pdf = temp.path() / test::ToPath(u"Brief 100% ä.pdf");
    if (c.before == Before::File) test::WriteFile(pdf, "the user's old PDF");
    const TOutputBefore before(test::ToU16(pdf));
    if (c.run == Run::Wrote) test::WriteFile(pdf, "%PDF-1.7 half");
    if (c.run == Run::Rewrote) {
      // As long as before, and a moment later: the time alone tells it apart.
      test::WriteFile(pdf, "%PDF-1.7 half old");
      fs::last_write_time(pdf, fs::last_write_time(pdf) + std::chrono::seconds(2));
    }
    before.RemoveWhatTheRunLeft();
    EXPECT_EQ(fs::exists(pdf), c.left);
  }
}

}  // namespace
}  // namespace tarvelo
