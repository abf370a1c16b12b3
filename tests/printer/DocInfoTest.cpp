// What the printing components take for PostScript and PDF by a job's first bytes: a printer
// language header before PostScript, bytes before a PDF's header; and a PostScript job's own title.
#include <gtest/gtest.h>

#include <string>

#include "DocInfo.h"

namespace tarvelo::test {
namespace {

using printer::JobKind;
using printer::KindOfJob;

TEST(DocInfo, KindOfJobByItsFirstBytes) {
  struct Case {
    std::string head;
    JobKind kind;
  } cases[] = {
      {"%!PS-Adobe-3.0\n%%Title: (a)\n", JobKind::PostScript},
      {"\x04%!PS\n", JobKind::PostScript},
      {"\x1B%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS-Adobe-3.0\n", JobKind::PostScript},
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", JobKind::Pdf},
      {"\r\n\r\n%PDF-1.4\n", JobKind::Pdf},
      // A PostScript comment naming a PDF does not make one.
      {"%!PS\n% made from %PDF-1.4\n", JobKind::PostScript},
      {"Hallo Welt\n", JobKind::Other},
      {"", JobKind::Other},
      // A header beyond the first bytes is not looked for.
      {std::string(printer::kKindBytes, ' ') + "%!PS", JobKind::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindOfJob(c.head), c.kind) << c.head.substr(0, 40);
  }
}

// The header's %%Title as the programs that write PostScript put it there.
TEST(DocInfo, PostScriptTitleFromTheHeaderComments) {
  const struct {
    std::string head;
    std::string title;
  } cases[] = {
      {"%!PS-Adobe-3.0\n%%Creator: a2ps\n%%Title: Quartalsbericht\r\n", "Quartalsbericht"},
      {"%!PS-Adobe-3.0\n%%Title: (Brief \\(Entwurf\\) an \\344rger)\n",
       "Brief (Entwurf) an \xC3\xA4rger"},
      {"%!PS-Adobe-3.0\n%%Title: (a (b) c)\n", "a (b) c"},
      {"%!PS-Adobe-3.0\n%%Title: \xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\n",
       "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82"},
      {"%!PS-Adobe-3.0\n%%Title: Gr\xFC\xDF\x65\n",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      // Only the header counts: a page's comments may quote another document.
      {"%!PS-Adobe-3.0\n%%EndComments\n%%Title: Eingebettet\n", ""},
      {"%!PS\nshowpage\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer::PostScriptTitle(c.head), c.title) << c.head;
  }
}

}  // namespace
}  // namespace tarvelo::test
