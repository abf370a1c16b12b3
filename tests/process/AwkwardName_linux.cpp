/*
 * Returns one fixed name containing blanks, quotes, a dollar sign and a backslash.
 */
#include "ChildProgram.h"

namespace tarvelo::test {

std::u16string AwkwardName() {
  return u"Mein Ordner 100% äöüß \"zitiert\" $HOME * \\ 'x'";
}

}  // namespace tarvelo::test
