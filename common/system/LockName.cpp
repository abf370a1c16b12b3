/*
 * Builds the text that identifies each user lock: the lockname functions append a suffix, and a
 * number where locks are numbered, to the namespace, and LockFileName escapes or shortens a name's
 * bytes into a file name. Nothing is stored, so processes given the same namespace arrive at the
 * same names.
 */
#include <cstdint>
#include <cstdio>

#include "system/LockName_p.h"
#include "system/UserLock.h"

#include "core/Text.h"

namespace tarvelo {

namespace {

uint64_t Fnv1a(const std::string& bytes, uint64_t basis) {
  uint64_t h = basis;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

std::string LockFileName(const std::string& name) {
  std::string encoded;
  for (size_t i = 0; i < name.size(); ++i) {
    // Unsigned, so that a byte from 0x80 up prints as two hex digits instead of being
    // sign-extended.
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || (c == '.' && i > 0);
    // "%" is not plain and becomes "%25", so different names never encode alike; ".." becomes
    // "%2E.".
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      encoded += hex;
    }
  }
  constexpr size_t kMaxName = 200;
  if (encoded.size() <= kMaxName) return encoded;
  char hash[40];
  std::snprintf(hash, sizeof(hash), "~%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(name, 0xcbf29ce484222325ULL)),
                static_cast<unsigned long long>(Fnv1a(name, 0x84222325cbf29ce4ULL)));
  // 133 characters; the cut may split an escape, but the hash covers the whole unencoded name.
  return encoded.substr(0, 100) + hash;
}

namespace lockname {
std::u16string Guard(const std::u16string& ns) {
  return ns + u"_mutex";
}
std::u16string Turn(const std::u16string& ns) {
  return ns + u"_turn";
}
std::u16string Line(const std::u16string& ns, int place) {
  return ns + u"_line" + IntToStr(place);
}
std::u16string Slot(const std::u16string& ns, int index) {
  return ns + u"_slot" + IntToStr(index);
}
std::u16string SlotGate(const std::u16string& ns) {
  return ns + u"_slotgate";
}
std::u16string PanelPlace(const std::u16string& ns, int index) {
  return ns + u"_panel" + IntToStr(index);
}
}  // namespace lockname

}  // namespace tarvelo
