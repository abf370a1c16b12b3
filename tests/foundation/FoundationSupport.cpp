/*
 * Lets tests write paths independently of the platform: each '|' becomes PathDelim, so "a|b" turns
 * into "a/b" on Linux.
 */
#include "FoundationSupport.h"

#include "core/Paths.h"

namespace tarvelo::test {

std::u16string Sep(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c == u'|') c = PathDelim;
  }
  return out;
}

}  // namespace tarvelo::test
