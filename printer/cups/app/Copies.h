// The copies step of the printer application for PostScript, run as the printing user: the
// program on stdin comes out on stdout the given number of times, one whole copy after the other
// (PDF, text and photos get their copies from the classic queue's filter).
#pragma once

namespace tarvelo::printer {

int RunCopies(int copies);

}  // namespace tarvelo::printer
