// The command-line text that Ghostscript's console program receives on Windows.
#include <gtest/gtest.h>

#include "ConversionRun.h"

namespace tarvelo {
namespace {

TEST(GhostscriptCommandLine, WindowsTextQuotesEachPathAsOneArgument) {
  const auto cmd = GhostscriptCommandLine(
      u"C:\\Program Files\\Tarvelo Drucker\\", u"D:\\Jörg\\Rechnung 100% & Co.pdf",
      u"C:\\ProgramData\\tarvelo\\standard\\Jörg\\20240501120000_Rechnung.tmp");
  EXPECT_EQ(JoinCommandLine(cmd),
            u"\"C:\\Program Files\\Tarvelo Drucker\\gs\\gs8.70\\bin\\gswin32c.exe\" -q -dNOPAUSE "
            u"-dBATCH -dSAFER -sPAPERSIZE=a4 -dPDFFitPage -dPDFSETTINGS=/prepress "
            u"-dEmbedAllFonts=true -sDEVICE=pdfwrite -dDoNumCopies -dAutoRotatePages=/PageByPage "
            u"-sOutputFile=\"D:\\Jörg\\Rechnung 100%% & Co.pdf\" -c save pop -f "
            u"\"C:\\ProgramData\\tarvelo\\standard\\Jörg\\20240501120000_Rechnung.tmp\"");
}

// A drive letter's colon ends the folder part as a "\" does.
TEST(ProposedFileName, DriveColonEndsTheFolderPart) {
  EXPECT_EQ(ProposedFileName(u"C:20240501120000_Rechnung.tmp"), u"Rechnung.pdf");
}

}  // namespace
}  // namespace tarvelo
