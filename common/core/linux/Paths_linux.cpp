/*
 * Linux path rules: the slash alone divides folders, a colon does not.
 */
#include "core/Paths.h"

namespace tarvelo {

const char16_t PathDelim = u'/';

bool IsFolderDelim(char16_t c) {
  return c == u'/';
}

}  // namespace tarvelo
