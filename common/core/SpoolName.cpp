/*
 * Makes and recognises the names a print job's file carries through the spool folder, as pure
 * text. On the writing side DocumentTitle picks a title, TitleForName adapts it, and JobFileName
 * joins it to a JobPrefix after SafeTitle has cleaned and cut it. On the converting side the
 * extension tells a waiting job from a claimed one, and ClaimedName and ReturnedName swap it. No
 * state is kept, so a caller whose name is taken asks again with a higher attempt.
 */
#include "core/SpoolName.h"

#include <cstdio>

#include "core/Paths.h"
#include "core/Text.h"

namespace tarvelo::spool {

namespace {

// 255 - 15 - 4 = 236 bytes. The room is reckoned for ".tmp", the longer extension, so a job name
// that fits still fits once it is claimed.
constexpr std::size_t kMaxTitleBytes = kMaxNameBytes - kPrefixLength - kClaimedExtension.size();

bool IsForbiddenInNames(char32_t cp) {
  // The range check comes first because the cast keeps only the low byte: U+013A would turn into
  // 0x3A, a colon, and be replaced wrongly.
  return cp < 0x80 &&
         std::string_view("\\/:*?\"<>|").find(static_cast<char>(cp)) != std::string_view::npos;
}

// ASCII folding is enough: no other character lowers to the letters of the extensions.
bool EndsWithInAnyCase(std::u16string_view name, std::u16string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::u16string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // Only the name's side is folded, so extension must be given in lower case.
    if (AsciiLower(tail[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt) {
  char buf[32];
  // The remainders hold the widths at ten and five digits, together kPrefixLength. Job id 123456
  // with attempt 2 gives "23458"; 99999 with attempt 1 wraps to "00000".
  std::snprintf(buf, sizeof buf, "%010llu%05llu",
                static_cast<unsigned long long>(utcSeconds % 10000000000ULL),
                static_cast<unsigned long long>((jobId + attempt) % 100000ULL));
  return buf;
}

std::string SafeTitle(std::string_view title) {
  std::string out;
  while (!title.empty()) {
    const Utf8Sequence seq = DecodeUtf8(title);
    std::size_t len = seq.length;
    std::string_view piece = "_";
    // An undecodable byte is skipped alone, so the loop still advances and a valid sequence right
    // after it is kept.
    if (len == 0) {
      len = 1;
    } else if (!IsForbiddenInNames(seq.cp) && !IsControlCharacter(seq.cp)) {
      piece = title.substr(0, len);
    }
    if (out.size() + piece.size() > kMaxTitleBytes) break;
    out += piece;
    title.remove_prefix(len);
  }
  return out;
}

std::string JobFileName(std::string_view prefix, std::string_view title) {
  std::string name(prefix);
  name += SafeTitle(title);
  name += ToUtf8(kJobExtension);
  return name;
}

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// What follows the last "/" or "\\" of a title that is a path: absolute, a drive's, a share's or
// a file URL. A title such as "Angebot 1/2" is no path and stays whole.
std::string_view LastPathPart(std::string_view title) {
  const bool drive = title.size() >= 3 && IsAsciiLetter(title[0]) && title[1] == ':' &&
                     (title[2] == '\\' || title[2] == '/');
  const bool path = drive || title.starts_with('/') || title.starts_with("\\\\") ||
                    title.starts_with("~/") || title.starts_with("file:");
  if (!path) return title;
  // Without a separator, as in "file:x", npos + 1 wraps to 0 and the whole title stays. A path
  // ending in a separator yields an empty part, which SaysNothing rejects.
  return title.substr(title.find_last_of("/\\") + 1);
}

// A file name's extension: 1 to 4 letters or digits, at least one a letter, after a last "."
// that has a name before it ("Brief.docx", not "Preisliste 2.0" or ".profile").
std::string_view WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 4) return name;
  bool letter = false;
  for (char c : ext) {
    if (!IsAsciiAlnum(c)) return name;
    letter = letter || IsAsciiLetter(c);
  }
  return letter ? name.substr(0, dot) : name;
}

bool SaysNothing(std::string_view title) {
  if (title.empty() || title == "(stdin)" || title == "stdin" || title == "-") return true;
  return title.find_first_not_of("0123456789") == std::string_view::npos;
}

// The title's own words, or empty where it says nothing of the document.
std::string_view Meaningful(std::string_view title) {
  // Each Trimmed serves the next step: outer blanks would hide a leading "/" or count as part of
  // the extension, and cutting "Brief .docx" leaves a blank at the end. The result is a view into
  // the caller's text.
  title = Trimmed(WithoutExtension(Trimmed(LastPathPart(Trimmed(title)))));
  return SaysNothing(title) ? std::string_view{} : title;
}

}  // namespace

std::string DocumentTitle(std::string_view clientTitle, std::string_view ownTitle) {
  for (std::string_view title : {clientTitle, ownTitle}) {
    const std::string_view kept = Meaningful(title);
    if (!kept.empty()) return std::string(kept);
  }
  return std::string(kDefaultTitle);
}

std::string TitleForName(std::string_view title) {
  std::string name(title);
  if (name.find('.') != std::string::npos) name += ".pdf";
  return name;
}

std::string HiddenJobName(std::uint64_t jobId, std::uint64_t writer) {
  return ".tarvelo-" + std::to_string(jobId) + "-" + std::to_string(writer) + ".part";
}

std::string MovedAsideName(std::string_view name, std::uint64_t utcSeconds, unsigned n) {
  std::string aside = ".";
  aside += name;
  aside += ".moved-" + std::to_string(utcSeconds) + "-" + std::to_string(n);
  return aside;
}

bool IsJobName(std::u16string_view name) {
  return EndsWithInAnyCase(name, kJobExtension);
}

bool IsClaimedJobName(std::u16string_view name) {
  return EndsWithInAnyCase(name, kClaimedExtension);
}

namespace {

constexpr std::size_t kMarkLength = 3;  // "~" and two digits

std::u16string WithExtension(const std::u16string& path, std::u16string_view extension,
                             unsigned attempt) {
  const std::size_t nameStart = path.size() - ExtractFileName(path).size();
  std::size_t dot = path.rfind(u'.');
  // A dot before nameStart belongs to a folder, as in "/a.b/job"; the name then has no extension
  // and the new one is appended.
  if (dot == std::u16string::npos || dot < nameStart) dot = path.size();
  std::u16string base = path.substr(0, dot);
  // Attempt 7 turns "170000000000042Brief.ps" into "170000000000~07Brief.tmp". Overwriting keeps
  // the length, so a title cut to kMaxTitleBytes still fits. Two digits tell attempts 1 to 99
  // apart; from 101 on the marks repeat.
  if (attempt > 0) {
    std::u16string mark = u"~";
    mark += static_cast<char16_t>(u'0' + attempt / 10 % 10);
    mark += static_cast<char16_t>(u'0' + attempt % 10);
    if (dot - nameStart >= kPrefixLength) {
      base.replace(nameStart + kPrefixLength - kMarkLength, kMarkLength, mark);
    } else {
      base += mark;
    }
  }
  return base + std::u16string(extension);
}

}  // namespace

std::u16string ClaimedName(const std::u16string& jobFile, unsigned attempt) {
  return WithExtension(jobFile, kClaimedExtension, attempt);
}

// At attempt 0 a mark set by the claim stays in the name; the digits it overwrote are not
// restored.
std::u16string ReturnedName(const std::u16string& claimedFile, unsigned attempt) {
  return WithExtension(claimedFile, kJobExtension, attempt);
}

std::u16string DiscardedName(const std::u16string& claimedFile) {
  return claimedFile + u".discarded";
}

}  // namespace tarvelo::spool

namespace tarvelo {

bool IsUsableNamespace(const std::u16string& ns) {
  // The limit counts UTF-8 bytes, not code units: 128 letters "ä" take 256 bytes and are refused.
  if (ns.empty() || ns == u"." || ns == u".." || ToUtf8(ns).size() > spool::kMaxNameBytes) {
    return false;
  }
  for (char16_t c : ns) {
    if (c == u'/' || c == u'\\' || IsControlCharacter(c)) return false;
  }
  return true;
}

}  // namespace tarvelo
