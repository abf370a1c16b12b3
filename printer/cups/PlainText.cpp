#include "PlainText.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::printer {

namespace {

// A glyph placed this many thousandths of the font size off is as good as in its place.
constexpr double kVisibleDrift = 0.5;

std::string StreamText(QPDFObjectHandle stream) {
  std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

void Replace(QPDFObjectHandle stream, std::string text) {
  stream.replaceStreamData(std::move(text), QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
}

std::uint32_t Get32(std::string_view data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
  return value;
}

unsigned Get16(std::string_view data, std::size_t at) {
  return static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]);
}

void Put32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) data[at + i] = static_cast<char>(value & 0xFF);
}

void Append16(std::string& data, unsigned value) {
  data += static_cast<char>(value >> 8 & 0xFF);
  data += static_cast<char>(value & 0xFF);
}

std::uint32_t CheckSum(std::string_view table) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < table.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      word = word << 8 | (at + i < table.size() ? static_cast<unsigned char>(table[at + i]) : 0);
    }
    sum += word;
  }
  return sum;
}

// A TrueType font's tables by tag.
using Tables = std::map<std::string, std::string, std::less<>>;

bool ReadTables(std::string_view font, Tables* tables) {
  if (font.size() < 12) return false;
  const unsigned count = Get16(font, 4);
  if (font.size() < 12 + 16 * std::size_t{count}) return false;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * std::size_t{i};
    const std::uint32_t offset = Get32(font, record + 8), length = Get32(font, record + 12);
    if (offset > font.size() || length > font.size() - offset) return false;
    tables->emplace(std::string(font.substr(record, 4)), std::string(font.substr(offset, length)));
  }
  return true;
}

std::string WriteTables(const Tables& tables) {
  const unsigned count = static_cast<unsigned>(tables.size());
  unsigned power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  std::string font;
  Put32(font.append(4, '\0'), 0, 0x00010000);
  Append16(font, count);
  Append16(font, power * 16);
  Append16(font, log);
  Append16(font, count * 16 - power * 16);
  std::size_t offset = 12 + 16 * std::size_t{count}, headAt = 0;
  std::string body;
  for (const auto& [tag, table] : tables) {  // a map's order is the tags' order, as required
    const std::size_t record = font.size();
    font.append(tag).append(12, '\0');
    Put32(font, record + 4, CheckSum(table));
    Put32(font, record + 8, static_cast<std::uint32_t>(offset + body.size()));
    Put32(font, record + 12, static_cast<std::uint32_t>(table.size()));
    if (tag == "head") headAt = offset + body.size();
    body += table;
    body.append((4 - body.size() % 4) % 4, '\0');
  }
  font += body;
  if (headAt != 0 && tables.at("head").size() >= 12) {
    Put32(font, headAt + 8, 0);
    Put32(font, headAt + 8, 0xB1B0AFBA - CheckSum(font));
  }
  return font;
}

// The font with a (1,0) character map that takes each one-byte code to the glyph of that number:
// a simple TrueType font's codes then name the glyphs that Qt's two-byte codes named.
std::string WithCodesAsGlyphs(const Tables& tables, unsigned glyphs) {
  Tables with = tables;
  std::string cmap;
  Append16(cmap, 0);  // version
  Append16(cmap, 1);  // one subtable
  Append16(cmap, 1);  // Macintosh
  Append16(cmap, 0);  // Roman
  Put32(cmap.append(4, '\0'), 8, 12);
  Append16(cmap, 0);    // format 0
  Append16(cmap, 262);  // its length
  Append16(cmap, 0);    // language
  for (unsigned code = 0; code < 256; ++code) cmap += static_cast<char>(code < glyphs ? code : 0);
  with["cmap"] = cmap;
  return WriteTables(with);
}

// A CID font's glyph widths (/W, /DW) in thousandths of the font size.
class Widths {
 public:
  explicit Widths(QPDFObjectHandle cid) {
    if (cid.getKey("/DW").isNumber()) default_ = cid.getKey("/DW").getNumericValue();
    QPDFObjectHandle w = cid.getKey("/W");
    if (!w.isArray()) return;
    for (int i = 0; i + 1 < w.getArrayNItems();) {
      const int first = w.getArrayItem(i).getIntValueAsInt();
      QPDFObjectHandle next = w.getArrayItem(i + 1);
      if (next.isArray()) {
        for (int k = 0; k < next.getArrayNItems(); ++k) {
          widths_[first + k] = next.getArrayItem(k).getNumericValue();
        }
        i += 2;
      } else if (i + 2 < w.getArrayNItems()) {
        const int last = next.getIntValueAsInt();
        const double width = w.getArrayItem(i + 2).getNumericValue();
        for (int c = first; c <= last && c - first < 0x10000; ++c) widths_[c] = width;
        i += 3;
      } else {
        break;
      }
    }
  }
  double Of(int glyph) const {
    auto it = widths_.find(glyph);
    return it != widths_.end() ? it->second : default_;
  }

 private:
  double default_ = 1000;
  std::map<int, double> widths_;
};

// The codes of Qt's Unicode map and the text of each, in hex: its "<lo> <hi> [<u> ...]" and
// "<lo> <hi> <u>" ranges spelt out.
std::vector<std::pair<unsigned long, std::string>> MappedCodes(std::string_view cmap) {
  std::vector<std::pair<unsigned long, std::string>> codes;
  const std::size_t begin = cmap.find("beginbfrange"), end = cmap.rfind("endbfrange");
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
    return codes;
  }
  std::string_view rest = cmap.substr(begin + 12, end - begin - 12);
  auto hex = [&](std::string_view* text) -> std::string {
    const std::size_t open = text->find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || (*text)[open] != '<') return {};
    const std::size_t close = text->find('>', open);
    if (close == std::string_view::npos) return {};
    std::string value(text->substr(open + 1, close - open - 1));
    text->remove_prefix(close + 1);
    return value;
  };
  for (;;) {
    const std::string lo = hex(&rest), hi = hex(&rest);
    if (lo.empty() || hi.empty()) break;
    unsigned long code = std::stoul(lo, nullptr, 16);
    const unsigned long last = std::stoul(hi, nullptr, 16);
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && rest[first] == '[') {
      rest.remove_prefix(first + 1);
      for (std::string value; !(value = hex(&rest)).empty();) codes.emplace_back(code++, value);
      const std::size_t close = rest.find(']');
      if (close == std::string_view::npos) break;
      rest.remove_prefix(close + 1);
    } else {
      const std::string value = hex(&rest);
      if (value.empty() || value.size() > 8 || last < code || last - code > 0xFFFF) break;
      const unsigned long u = std::stoul(value, nullptr, 16);
      for (unsigned long c = code; c <= last; ++c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*lX", static_cast<int>(value.size()), u + (c - code));
        codes.emplace_back(c, buf);
      }
    }
  }
  return codes;
}

// One of Qt's fonts: a Type0 font over a CID TrueType font with glyph numbers as its codes.
struct QtFont {
  QPDFObjectHandle font, cid;
  Widths widths;
  Tables tables;
  unsigned glyphs = 0;
  bool simple = false;  // to become a simple TrueType font
  // Its Unicode map's codes and their text (hex); empty when it has none that can be read.
  std::vector<std::pair<unsigned long, std::string>> codes;
};

std::unique_ptr<QtFont> QtFontOf(QPDFObjectHandle font) {
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0") ||
      !font.getKey("/Encoding").isNameAndEquals("/Identity-H")) {
    return nullptr;
  }
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() != 1) return nullptr;
  QPDFObjectHandle cid = descendants.getArrayItem(0);
  if (!cid.isDictionary() || !cid.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) {
    return nullptr;
  }
  auto qt = std::make_unique<QtFont>(QtFont{font, cid, Widths(cid), {}, 0, false, {}});
  QPDFObjectHandle cmap = font.getKey("/ToUnicode");
  if (cmap.isStream()) qt->codes = MappedCodes(StreamText(cmap));
  QPDFObjectHandle map = cid.getKey("/CIDToGIDMap");
  QPDFObjectHandle file = cid.getKey("/FontDescriptor").getKey("/FontFile2");
  if ((map.isNull() || map.isNameAndEquals("/Identity")) && file.isStream() &&
      ReadTables(StreamText(file), &qt->tables) && qt->tables.count("maxp") != 0 &&
      qt->tables.count("cmap") == 0 && qt->tables["maxp"].size() >= 6) {
    qt->glyphs = Get16(qt->tables["maxp"], 4);
    // Without its words the font stays as it is: its Unicode map is kept with its two-byte codes.
    qt->simple = qt->glyphs <= 256 && !qt->codes.empty();
  }
  return qt;
}

std::string Number(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", std::abs(value) < 5e-5 ? 0.0 : value);
  std::string text = buf;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

double ToNumber(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool IsHex4(std::string_view word) {
  return word.size() == 4 && std::all_of(word.begin(), word.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
         });
}

// Up to max words of the line, split at blanks; false when it has more.
bool Words(std::string_view line, std::string_view* words, std::size_t max, std::size_t* n) {
  *n = 0;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) {
      if (*n == max) return false;
      words[(*n)++] = line.substr(at, end - at);
    }
    at = end + 1;
  }
  return true;
}

// One of Qt's page streams with its glyph runs joined: "dx dy Td <gggg> Tj" lines that follow
// each other on one baseline become one TJ, a glyph's own move kept as an adjustment where it
// differs from the glyph's width by a visible amount; a simple font's codes are one byte. Each Td
// counts from the last one, so a move after a joined run counts from where the run began plus
// what its glyphs moved. *unknown is set when text is shown in any other way.
std::string JoinRuns(std::string_view content, const std::map<std::string, const QtFont*>& fonts,
                     bool* unknown) {
  std::string out;
  out.reserve(content.size() / 2);
  const QtFont* font = nullptr;
  double size = 0;
  // The open run: the glyph shown last and how far its glyphs moved since the run's own move.
  bool open = false;
  int last = 0;
  double moved = 0, drift = 0;
  auto close = [&] {
    if (open) out += ">] TJ\n";
    open = false;
  };
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t end = std::min(content.find('\n', at), content.size());
    const std::string_view line = content.substr(at, end - at);
    at = end + 1;
    std::string_view w[16];
    std::size_t n = 0;
    const bool few = Words(line, w, 16, &n);
    for (std::size_t i = 2; few && i < n; ++i) {
      if (w[i] != "Tf" || !w[i - 2].starts_with('/')) continue;
      auto it = fonts.find(std::string(w[i - 2].substr(1)));
      font = it != fonts.end() ? it->second : nullptr;
      size = ToNumber(w[i - 1]);
    }
    const bool glyph = font != nullptr && size > 0 && few && n == 5 && w[2] == "Td" &&
                       w[3].size() == 6 && w[3].front() == '<' && w[3].back() == '>' &&
                       IsHex4(w[3].substr(1, 4)) && w[4] == "Tj";
    if (!glyph) {
      close();
      if (line.ends_with("Tj") || line.ends_with("TJ") || line.ends_with("'") ||
          line.ends_with("\"")) {
        *unknown = true;
      }
      // Whatever follows counts from where the last glyph's move left the line, as before.
      if (line != "ET" && moved != 0) out += Number(moved) + " 0 Td\n";
      moved = 0;
      out.append(line).append("\n");
      continue;
    }
    const double dx = ToNumber(w[0]), dy = ToNumber(w[1]);
    const std::string_view hex = w[3].substr(1, 4);
    const std::string_view code = font->simple ? hex.substr(2) : hex;
    if (font->simple && hex.substr(0, 2) != "00") *unknown = true;
    if (open && dy == 0) {
      // Qt rounds its moves: the rounding is kept until it adds up to a visible amount.
      drift += font->widths.Of(last) - dx * 1000 / size;
      if (std::abs(drift) >= kVisibleDrift) {
        out += "> " + Number(drift) + " <";
        drift = 0;
      }
      out += code;
      moved += dx;
    } else {
      close();
      out += Number(moved + dx) + " " + Number(dy) + " Td\n[<";
      out += code;
      open = true;
      moved = drift = 0;
    }
    std::from_chars(hex.data(), hex.data() + hex.size(), last, 16);
  }
  close();
  return out;
}

// A Unicode map of single-code entries, codes of bytes bytes.
std::string SingleCodeMap(const std::vector<std::pair<unsigned long, std::string>>& codes,
                          int bytes) {
  const std::string all = bytes == 1 ? "<00> <FF>" : "<0000> <FFFF>";
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n" +
      all + "\nendcodespacerange\n";
  for (std::size_t i = 0; i < codes.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, codes.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "<%0*lX>", bytes * 2, codes[k].first);
      out += buf;
      out += " <" + codes[k].second + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Qt's font as a simple TrueType font: the same glyphs under one-byte codes.
void MakeSimple(QtFont& qt) {
  QPDFObjectHandle descriptor = qt.cid.getKey("/FontDescriptor");
  QPDFObjectHandle widths = QPDFObjectHandle::newArray();
  for (unsigned code = 0; code < qt.glyphs; ++code) {
    widths.appendItem(QPDFObjectHandle::newReal(qt.widths.Of(static_cast<int>(code)), 2));
  }
  QPDFObjectHandle& font = qt.font;
  font.replaceKey("/Subtype", QPDFObjectHandle::newName("/TrueType"));
  font.replaceKey("/BaseFont", qt.cid.getKey("/BaseFont"));
  font.removeKey("/Encoding");
  font.removeKey("/DescendantFonts");
  font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(0));
  font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(qt.glyphs - 1));
  font.replaceKey("/Widths", widths);
  font.replaceKey("/FontDescriptor", descriptor);
  // Symbolic, not nonsymbolic: the codes go through the font's own (1,0) map.
  const long long flags =
      descriptor.getKey("/Flags").isInteger() ? descriptor.getKey("/Flags").getIntValue() : 0;
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger((flags | 4) & ~32LL));
  QPDFObjectHandle file = descriptor.getKey("/FontFile2");
  const std::string data = WithCodesAsGlyphs(qt.tables, qt.glyphs);
  file.replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
  Replace(file, data);
}

}  // namespace

bool PlainPdfText(std::string* pdf, std::string* why) {
  try {
    for (bool simpleFonts : {true, false}) {
      QPDF doc;
      doc.setSuppressWarnings(true);
      doc.processMemoryFile("text", pdf->data(), pdf->size());
      std::map<QPDFObjGen, std::unique_ptr<QtFont>> qtFonts;
      std::vector<std::pair<QPDFObjectHandle, std::string>> contents;
      bool unknown = false;
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        std::map<std::string, const QtFont*> fonts;
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle fontDict =
            resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
        for (const std::string& key :
             fontDict.isDictionary() ? fontDict.getKeys() : std::set<std::string>{}) {
          QPDFObjectHandle font = fontDict.getKey(key);
          auto& qt = qtFonts[font.getObjGen()];
          if (!qt) qt = QtFontOf(font);
          if (!qt) continue;
          qt->simple = qt->simple && simpleFonts;
          fonts.emplace(key.substr(1), qt.get());
        }
        for (QPDFObjectHandle content : page.getPageContents()) {
          contents.emplace_back(content, JoinRuns(StreamText(content), fonts, &unknown));
        }
      }
      // Text shown in a way of Qt's not known here: every font stays a CID font.
      if (unknown && simpleFonts) continue;
      for (auto& [stream, text] : contents) Replace(stream, std::move(text));
      for (auto& [id, qt] : qtFonts) {
        if (!qt) continue;
        if (!qt->codes.empty()) {
          Replace(qt->font.getKey("/ToUnicode"), SingleCodeMap(qt->codes, qt->simple ? 1 : 2));
        }
        if (qt->simple) MakeSimple(*qt);
      }
      QPDFWriter writer(doc);
      writer.setOutputMemory();
      writer.setCompressStreams(true);
      writer.write();
      std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
      pdf->assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
      return true;
    }
  } catch (const std::exception& e) {
    *why = e.what();
  }
  return false;
}

}  // namespace tarvelo::printer
