/*
 * Finds or changes one value directly in INI text, without building a model of the file.
 * SplitLines cuts the text into byte offsets, Locate walks those lines for the key and for a place
 * to insert it, and both public functions act on its answer. The offsets point into the caller's
 * text, so IniSetValue can copy everything around its change as it stands.
 */
#include "core/IniText.h"

#include <algorithm>
#include <vector>

#include "core/Text.h"

namespace tarvelo {

namespace {

// Byte offsets into the text. end equals next only where a last line has no line break.
struct Line {
  size_t begin = 0;
  size_t end = 0;   // before the line break
  size_t next = 0;  // after the line break
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    Line line;
    line.begin = pos;
    line.next = nl == std::string_view::npos ? text.size() : nl + 1;
    line.end = nl == std::string_view::npos ? text.size() : nl;
    // For "a=1\r\nb=2" the first line gets begin 0, end 3, next 5, and the second 5, 8, 8.
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Names fold the case of ASCII letters only, the same in every locale: the names the programs
// read and write are ASCII.
bool SameName(std::string_view stored, std::u16string_view wanted) {
  const std::u16string name = FromUtf8(stored);
  return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                    [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
}

// "[name]" gives name; anything else is no section header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  // The last "]" closes the name and text after it is ignored: "[a]b] x" gives "a]b".
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  // The first "=" splits the line, so a value may hold more of them: "a=b=c" is key "a" with value
  // "b=c".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

struct Found {
  std::optional<size_t> keyLine;
  std::optional<size_t> sectionEnd;  // last non-blank line of the section's first occurrence
};

Found Locate(std::string_view text, const std::vector<Line>& lines, std::u16string_view section,
             std::u16string_view key) {
  Found found;
  bool inSection = false;
  bool firstOccurrence = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (auto name = SectionOf(line)) {
      inSection = SameName(*name, section);
      // sectionEnd is set at the first matching header, so a later section of the same name is
      // still searched for the key but never moves the insertion point.
      firstOccurrence = inSection && !found.sectionEnd;
      if (firstOccurrence) found.sectionEnd = i;
      continue;
    }
    if (!inSection) continue;
    // Blank lines do not move the end, so a new key lands above the blank lines that separate this
    // section from the next.
    if (firstOccurrence && !Trim(line).empty()) found.sectionEnd = i;
    auto kv = KeyOf(line);
    if (kv && SameName(kv->key, key)) {
      found.keyLine = i;
      return found;
    }
  }
  return found;
}

}  // namespace

std::optional<std::u16string> IniFindValue(std::string_view text, std::u16string_view section,
                                           std::u16string_view key) {
  auto lines = SplitLines(text);
  auto found = Locate(text, lines, section, key);
  if (!found.keyLine) return std::nullopt;
  const Line& line = lines[*found.keyLine];
  // Locate records a key line only after KeyOf accepted it, so the result can be dereferenced
  // unchecked.
  return FromUtf8(KeyOf(text.substr(line.begin, line.end - line.begin))->value);
}

std::string IniSetValue(std::string_view text, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
  auto lines = SplitLines(text);
  auto found = Locate(text, lines, section, key);
  // New lines follow the file's own line breaks.
  std::string nl = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string out;
  if (found.keyLine) {
    const Line& line = lines[*found.keyLine];
    std::string_view oldKey = KeyOf(text.substr(line.begin, line.end - line.begin))->key;
    out.append(text.substr(0, line.begin));
    // The key keeps its stored spelling, but blanks around it and the "=" go: "  Key = old"
    // becomes "Key=new". The tail copied next starts at end, so it brings the line's own break
    // along.
    out.append(oldKey).append("=").append(ToUtf8(value));
    out.append(text.substr(line.end));
    return out;
  }
  std::string keyLine = ToUtf8(key) + "=" + ToUtf8(value) + nl;
  if (found.sectionEnd) {
    const Line& last = lines[*found.sectionEnd];
    out.append(text.substr(0, last.next));
    if (last.next == last.end) out.append(nl);  // the last line had no line break
    out.append(keyLine);
    out.append(text.substr(last.next));
    return out;
  }
  out.append(text);
  // A missing section is set off by one blank line, after first ending an unfinished last line.
  // Empty text gets neither and starts with the header.
  if (!out.empty() && out.back() != '\n') out.append(nl);
  if (!out.empty()) out.append(nl);
  out.append("[").append(ToUtf8(section)).append("]").append(nl).append(keyLine);
  return out;
}

}  // namespace tarvelo
