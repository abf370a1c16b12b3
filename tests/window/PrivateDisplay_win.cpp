/*
 * Gives back an empty name, since no display is started here.
 */
#include "PrivateDisplay.h"

namespace tarvelo::test {

std::string PrivateDisplayName() {
  return {};
}

}  // namespace tarvelo::test
