#include "core/Paths.h"

namespace tarvelo {

const char16_t PathDelim = u'\\';

// A drive letter's colon ends a folder part too ("C:file").
bool IsFolderDelim(char16_t c) {
  return c == u'\\' || c == u':';
}

}  // namespace tarvelo
