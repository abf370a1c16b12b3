/*
 * Converts between UTF-8 and UTF-16 and formats integers. DecodeUtf8 reads and checks one
 * character at a time; FromUtf8 loops over it, while ToUtf8 pairs surrogates itself. Malformed
 * input never stops either conversion: U+FFFD takes its place.
 */
#include "core/Text.h"

namespace tarvelo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of a UTF-8 sequence from its lead byte, 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past U+10FFFF.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600 here; its upper bits 0x3D and lower ten bits 0x200 give the pair D83D
    // DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

Utf8Sequence DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  const int len = SequenceLength(lead);
  if (len == 1) return {lead, 1};
  // Length 0 reports both a bad lead byte and a sequence cut off by the end of the text.
  if (len == 0 || static_cast<std::size_t>(len) > text.size()) return {};
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // goes 0x2, 0x82, 0x20AC.
  char32_t cp = lead & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte overlong forms need no test, as SequenceLength already refuses their leads.
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF) return {};
  return {cp, static_cast<std::size_t>(len)};
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no UTF-16 unit comes from less than one byte.
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence seq = DecodeUtf8(text);
    if (seq.length == 0) {
      // One mark per undecodable byte: a lone E2 82 at the end yields two.
      out.push_back(kReplacement);
      text.remove_prefix(1);
      continue;
    }
    AppendUtf16(out, seq.cp);
    text.remove_prefix(seq.length);
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string IntToStr(int64_t value) {
  // Work on the magnitude as unsigned so the smallest int64 has no overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The largest magnitude, 2^63, has 19 digits, and the sign goes straight to out.
  char16_t digits[20];
  int count = 0;
  // Runs at least once so that 0 gives "0"; digits come out lowest first and are read back in
  // reverse.
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::u16string out;
  if (value < 0) out.push_back(u'-');
  while (count > 0) out.push_back(digits[--count]);
  return out;
}

}  // namespace tarvelo
