// The copies step of the printer application, run as the printing user: the document on stdin
// comes out on stdout holding its pages the given number of times, one whole copy after the
// other, as CUPS's filters make copies for the classic queue.
#pragma once

namespace tarvelo::printer {

int RunCopies(int copies);

}  // namespace tarvelo::printer
