#include "core/SpoolName.h"

#include <cstdio>

#include "core/Paths.h"
#include "core/Text.h"

namespace tarvelo::spool {

namespace {

constexpr std::size_t kMaxTitleBytes = kMaxNameBytes - kPrefixLength - kClaimedExtension.size();

bool IsForbiddenInNames(char32_t cp) {
  return cp < 0x80 &&
         std::string_view("\\/:*?\"<>|").find(static_cast<char>(cp)) != std::string_view::npos;
}

// ASCII folding is enough: no other character lowers to the letters of the extensions.
bool EndsWithInAnyCase(std::u16string_view name, std::u16string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::u16string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (AsciiLower(tail[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt) {
  char buf[32];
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
  if (dot == std::u16string::npos || dot < nameStart) dot = path.size();
  std::u16string base = path.substr(0, dot);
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

std::u16string ReturnedName(const std::u16string& claimedFile, unsigned attempt) {
  return WithExtension(claimedFile, kJobExtension, attempt);
}

std::u16string DiscardedName(const std::u16string& claimedFile) {
  return claimedFile + u".discarded";
}

}  // namespace tarvelo::spool

namespace tarvelo {

bool IsUsableNamespace(const std::u16string& ns) {
  if (ns.empty() || ns == u"." || ns == u".." || ToUtf8(ns).size() > spool::kMaxNameBytes) {
    return false;
  }
  for (char16_t c : ns) {
    if (c == u'/' || c == u'\\' || IsControlCharacter(c)) return false;
  }
  return true;
}

}  // namespace tarvelo
