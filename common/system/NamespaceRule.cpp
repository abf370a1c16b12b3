// The namespace rule alone, in a file of its own: it needs only the UTF-8 text functions, so the
// CUPS backend, which links nothing of Qt, compiles it too.
#include "core/Text.h"
#include "system/Settings.h"

namespace tarvelo {

bool IsUsableNamespace(const std::u16string& ns) {
  if (ns.empty() || ns == u"." || ns == u".." || ToUtf8(ns).size() > 255) return false;
  for (char16_t c : ns) {
    if (c == u'/' || c == u'\\' || IsControlCharacter(c)) return false;
  }
  return true;
}

}  // namespace tarvelo
