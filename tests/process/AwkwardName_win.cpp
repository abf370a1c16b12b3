#include "ChildProgram.h"

namespace tarvelo::test {

// A Windows path can hold no double quote, so a quoted element never needs escaping.
std::u16string AwkwardName() {
  return u"Mein Ordner 100% äöüß %PATH% 'x'";
}

}  // namespace tarvelo::test
