#pragma once
// Text helpers. The logic keeps all texts as UTF-16 (std::u16string); backends convert at their
// edge.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo {

// Malformed UTF-8 becomes U+FFFD, one for each byte that starts no valid sequence.
std::u16string FromUtf8(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The valid UTF-8 sequence at the start of text: its code point and length in bytes. length is 0
// when text starts with none (a stray or truncated sequence, an overlong form, a surrogate, a
// value above U+10FFFF), so that every reader rejects the same bytes.
struct Utf8Sequence {
  char32_t cp = 0;
  std::size_t length = 0;
};
Utf8Sequence DecodeUtf8(std::string_view text);

// C0 controls, DEL and C1 controls: never part of a name we make or accept.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// "A".."Z" lowered, every other code unit unchanged; the same in every locale.
constexpr char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string IntToStr(int64_t value);

}  // namespace tarvelo
