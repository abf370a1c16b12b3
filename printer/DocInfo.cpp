#include "DocInfo.h"

#include <algorithm>

#include "core/Text.h"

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

// A PostScript string's text (text begins with its "("): escapes resolved, up to the parenthesis
// that closes it.
std::string PostScriptString(std::string_view text) {
  static constexpr std::string_view kEscapes = "nrtbf", kEscaped = "\n\r\t\b\f";
  std::string out;
  int depth = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (++i == text.size()) break;
      c = text[i];
      if (c >= '0' && c <= '7') {
        int value = 0;
        for (int n = 0; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n) {
          value = value * 8 + (text[i++] - '0');
        }
        --i;
        c = static_cast<char>(value);
      } else if (const std::size_t at = kEscapes.find(c); at != std::string_view::npos) {
        c = kEscaped[at];
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
    out += c;
  }
  return out;
}

// UTF-8 as it is; any other text taken as Latin-1.
std::string AsUtf8(std::string_view text) {
  bool valid = true;
  for (std::string_view rest = text; !rest.empty() && valid;) {
    const std::size_t len = DecodeUtf8(rest).length;
    valid = len != 0;
    rest.remove_prefix(valid ? len : 0);
  }
  if (valid) return std::string(text);
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string PostScriptTitle(std::string_view head) {
  for (std::size_t at = 0; at < head.size();) {
    std::size_t end = head.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("%%EndComments")) break;
    if (!line.starts_with("%%Title:")) continue;
    line.remove_prefix(8);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return AsUtf8(line.starts_with('(') ? PostScriptString(line) : line);
  }
  return {};
}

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
