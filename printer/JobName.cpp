/*
 * Builds a job file's name from a digit prefix and a cleaned title. SafeTitle takes the title one
 * UTF-8 sequence at a time: ValidSequenceLength decodes it, and what is invalid or not allowed in
 * a name becomes an underscore. JobFileName bounds only the title, so the caller's prefix must be
 * kPrefixLength bytes for the whole name to fit.
 */
#include "JobName.h"

#include <cstdio>

namespace tarvelo::printer {

namespace {

constexpr std::string_view kClaimedExtension = ".tmp";
// 255 - 15 - 4 leaves 236 bytes.
constexpr std::size_t kMaxTitleBytes = kMaxNameBytes - kPrefixLength - kClaimedExtension.size();

// Length in bytes of the valid UTF-8 sequence at the start of s, or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not valid).
std::size_t ValidSequenceLength(std::string_view s, char32_t& cp) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = b(0);
  std::size_t len;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // The lead-byte masks let overlong forms through: C0 80 decodes to 0, below its min of 0x80, and
  // fails here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool IsForbiddenInNames(char32_t cp) {
  return cp < 0x80 &&
         std::string_view("\\/:*?\"<>|").find(static_cast<char>(cp)) != std::string_view::npos;
}

}  // namespace

std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt) {
  char buf[32];
  // The remainders keep the fields at ten and five digits: job 99999 with attempt 1 gives 00000.
  std::snprintf(buf, sizeof buf, "%010llu%05llu",
                static_cast<unsigned long long>(utcSeconds % 10000000000ULL),
                static_cast<unsigned long long>((jobId + attempt) % 100000ULL));
  return buf;
}

std::string SafeTitle(std::string_view title) {
  std::string out;
  while (!title.empty()) {
    char32_t cp = 0;
    std::size_t len = ValidSequenceLength(title, cp);
    std::string_view piece = "_";
    if (len == 0) {
      // Only one byte is skipped, so decoding resumes right after it: E2 82 41 gives "__A".
      len = 1;
    } else if (!IsForbiddenInNames(cp) && !IsControl(cp)) {
      piece = title.substr(0, len);
    }
    // A two-byte character after 235 bytes ends the title; nothing shorter behind it is tried.
    if (out.size() + piece.size() > kMaxTitleBytes) break;
    out += piece;
    title.remove_prefix(len);
  }
  return out;
}

std::string JobFileName(std::string_view prefix, std::string_view title) {
  std::string name(prefix);
  name += SafeTitle(title);
  name += ".ps";
  return name;
}

}  // namespace tarvelo::printer
