#include "system/SpecialFolders.h"

namespace tarvelo {

namespace {
// The log-on name must fit a 255-unit buffer together with its terminating NUL.
constexpr size_t kLoginNameMax = 254;
}  // namespace

std::u16string AcceptLoginName(std::u16string_view name, bool delivered) {
  if (!delivered || name.size() > kLoginNameMax) return u"Unknown";
  return std::u16string(name);
}

}  // namespace tarvelo
