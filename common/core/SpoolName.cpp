/*
 * Builds and recognises spool file names as pure text. A writer joins JobPrefix and a cleaned
 * title in JobFileName; ClaimedName and ReturnedName then swap the extension as a job is claimed
 * or given back. The length limit is met once, in SafeTitle, with room for the longer of the two
 * extensions.
 */
#include "core/SpoolName.h"

#include <cstdio>

#include "core/Paths.h"
#include "core/Text.h"

namespace tarvelo::spool {

namespace {

// 255 - 15 - 4 = 236 bytes. Room is kept for ".tmp", so claiming a job never makes its name too
// long.
constexpr std::size_t kMaxTitleBytes = kMaxNameBytes - kPrefixLength - kClaimedExtension.size();

bool IsForbiddenInNames(char32_t cp) {
  // The range test must come first: cast to char, U+012F would be cut to 0x2F and taken for "/".
  return cp < 0x80 &&
         std::string_view("\\/:*?\"<>|").find(static_cast<char>(cp)) != std::string_view::npos;
}

// ASCII folding is enough: no other character lowers to the letters of the extensions.
bool EndsWithInAnyCase(std::u16string_view name, std::u16string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::u16string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // Only the name is lowered, so extension must be given in lower case.
    if (AsciiLower(tail[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt) {
  char buf[32];
  // The remainders keep the widths at 10 + 5 = kPrefixLength digits. The job-id part wraps: job
  // 99999 with attempt 1 gives "00000".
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
      // Skipping a single byte lets decoding resume at the next one, so a valid character after a
      // bad byte survives.
      len = 1;
    } else if (!IsForbiddenInNames(seq.cp) && !IsControlCharacter(seq.cp)) {
      piece = title.substr(0, len);
    }
    // Checked before appending a whole piece, so a multi-byte character is never cut in half.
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

std::u16string ClaimedName(const std::u16string& jobFile) {
  const std::size_t nameStart = jobFile.size() - ExtractFileName(jobFile).size();
  const std::size_t dot = jobFile.rfind(u'.');
  // A dot before the name belongs to a folder: "/a.b/job" becomes "/a.b/job.tmp", not "/a.tmp".
  if (dot == std::u16string::npos || dot < nameStart)
    return jobFile + std::u16string(kClaimedExtension);
  return jobFile.substr(0, dot) + std::u16string(kClaimedExtension);
}

std::u16string ReturnedName(const std::u16string& claimedFile) {
  // Cuts the last four characters without looking at them, so the caller must pass a name that
  // IsClaimedJobName accepts.
  return claimedFile.substr(0, claimedFile.size() - kClaimedExtension.size()) +
         std::u16string(kJobExtension);
}

}  // namespace tarvelo::spool

namespace tarvelo {

bool IsUsableNamespace(const std::u16string& ns) {
  // The limit counts UTF-8 bytes, not UTF-16 units: 128 times "ü" is 256 bytes and is refused.
  if (ns.empty() || ns == u"." || ns == u".." || ToUtf8(ns).size() > spool::kMaxNameBytes) {
    return false;
  }
  for (char16_t c : ns) {
    if (c == u'/' || c == u'\\' || IsControlCharacter(c)) return false;
  }
  return true;
}

}  // namespace tarvelo
