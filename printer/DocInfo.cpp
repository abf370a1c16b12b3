#include "DocInfo.h"

namespace tarvelo::printer {

namespace {

// A PostScript string holds at most 65535 bytes; two per code unit and two for the byte-order
// mark.
constexpr std::size_t kMaxUnits = 32000;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// <FEFF....>: the text as UTF-16BE with its byte-order mark, which a PDF takes as Unicode. An
// unpaired surrogate becomes U+FFFD; a text too long is cut between characters.
std::string Utf16HexString(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto put = [&](char16_t c) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < text.size() && i < kMaxUnits; ++i) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      if (i + 1 >= kMaxUnits) break;
      put(c);
      put(text[++i]);
    } else {
      put(IsHighSurrogate(c) || IsLowSurrogate(c) ? u'\uFFFD' : c);
    }
  }
  return out + ">";
}

}  // namespace

JobKind KindOfJob(std::string_view head) {
  head = head.substr(0, kKindBytes);
  const std::size_t pdf = head.find("%PDF-");
  const std::size_t ps = head.find("%!");
  if (pdf != std::string_view::npos && (ps == std::string_view::npos || pdf < ps)) {
    return JobKind::Pdf;
  }
  return ps != std::string_view::npos ? JobKind::PostScript : JobKind::Other;
}

std::string DocInfoPdfmark(std::u16string_view title, std::u16string_view author) {
  // The newline first ends a last line the job left open (a comment would swallow the mark).
  return "\n%tarvelo: the document's properties\n"
         "/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse\n"
         "[ /Title " +
         Utf16HexString(title) + "\n  /Author " + Utf16HexString(author) + "\n  /DOCINFO pdfmark\n";
}

}  // namespace tarvelo::printer
