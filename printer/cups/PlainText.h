#pragma once
// Qt's PDF text made plain for Ghostscript, which the converter runs on it. Qt writes every font
// as a CID font with two-byte codes, shows each glyph with a move and a show of its own, and
// writes its Unicode maps as ranges of arrays. Ghostscript's PDF writer takes about 13 us for each
// glyph of a CID TrueType font (89 pages of text: 6 s; a simple TrueType font: 0.2 s) and cuts
// the values of such ranges to one byte (Cyrillic and Japanese words come out garbled).

#include <string>

namespace tarvelo::printer {

// The PDF pdf with each of Qt's glyph-by-glyph runs shown by one TJ, each font of at most 256
// glyphs as a simple TrueType font (one-byte codes; its glyphs, widths and words the same) and
// each Unicode map as single-code entries; what the pages show stays the same. False with *why
// when the PDF cannot be read or written (pdf is then unchanged).
bool PlainPdfText(std::string* pdf, std::string* why);

}  // namespace tarvelo::printer
