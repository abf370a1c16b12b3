#pragma once
// A PDF job's document information (Title, Author), written with qpdf: the converter's
// Ghostscript keeps the information of the PDF it reads.

#include <string>

namespace tarvelo::printer {

// Rewrites the PDF in the open file job (read and write, any offset) with the title and author
// (UTF-8) in its document information. The title is *title, the client's, where it names the
// document, else the PDF's own /Title (spool::DocumentTitle); *title is then the one written.
// When qpdf cannot read or write the PDF, the file stays as it came, *why says what went wrong
// and the result is false. A failed write back into job is a SpoolFault (the file is then
// incomplete and must not be published).
bool SetPdfInfo(int job, std::string* title, const std::string& author, std::string* why);

}  // namespace tarvelo::printer
