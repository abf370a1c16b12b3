#pragma once
// A PDF job's document information (Title, Author), written with qpdf: the converter's
// Ghostscript keeps the information of the PDF it reads.

#include <cstddef>
#include <string>

namespace tarvelo::printer {

// What the rewrite may cost. qpdf holds every object it writes in memory, inflated object streams
// included, so a small hostile PDF can ask for gigabytes and a huge valid one for minutes: the
// rewrite runs in a process of its own with at most `bytes` more address space than the writer
// had, and is ended after `seconds`, well inside the backend's own deadline.
struct PdfInfoBounds {
  std::size_t bytes = std::size_t{1} << 30;
  int seconds = 20;
};

// Rewrites the PDF in the open file job (read and write, any offset) with the title and author
// (UTF-8) in its document information. The title is *title, the client's, where it names the
// document, else the PDF's own /Title (spool::DocumentTitle); *title is then the one written.
// The rewritten copy lies in folder (the user's own spool folder), unnamed, else under
// spareName, removed at once. When qpdf cannot read or write the PDF within the bounds, the file
// stays as it came, *why says what went wrong and the result is false. A failed write back into
// job is a SpoolFault (the file is then incomplete and must not be published).
bool SetPdfInfo(int job, int folder, const std::string& spareName, std::string* title,
                const std::string& author, const PdfInfoBounds& bounds, std::string* why);

}  // namespace tarvelo::printer
