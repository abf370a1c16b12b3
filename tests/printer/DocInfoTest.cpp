// What the printing components take for PostScript and PDF by a job's first bytes: a printer
// language header before PostScript, bytes before a PDF's header.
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

}  // namespace
}  // namespace tarvelo::test
