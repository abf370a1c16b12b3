#pragma once
// The document properties a job carries to the converter's PDF: its title and the name of the
// user who printed it. The converter runs Ghostscript with a fixed command line, so the printing
// component puts them into the job itself. Pure text functions: no file is touched here.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelo::printer {

enum class JobKind { PostScript, Pdf, Other };

// How many bytes of a job's start KindOfJob looks at (a PDF header may lie that far in).
inline constexpr std::size_t kKindBytes = 1024;

// What the job is by its first bytes: whichever header comes first, "%PDF-" or "%!" (a printer
// language header or ^D before it is allowed).
JobKind KindOfJob(std::string_view head);

// The document's own title in a PostScript job's header comments (%%Title, text or a
// PostScript string), as UTF-8: bytes that are no UTF-8 are taken as Latin-1. Empty when the
// header names none.
std::string PostScriptTitle(std::string_view head);

// PostScript to append after a PostScript job's pages: a DOCINFO pdfmark with the title and the
// author. Run after the pages it wins over the job's DSC comments, whose text Ghostscript takes
// as it stands (parentheses, a code page); UTF-16BE hex strings keep every character.
std::string DocInfoPdfmark(std::u16string_view title, std::u16string_view author);

}  // namespace tarvelo::printer
