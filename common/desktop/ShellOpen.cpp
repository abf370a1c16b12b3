#include "desktop/ShellOpen.h"

#include "core/Text.h"
#include "desktop/Application_p.h"

namespace tarvelo {

void ShellOpen(const TForm& owner, const std::u16string& path) {
#ifdef TARVELO_TEST_HOOKS
  if (detail::AppendToEnvLog("TARVELO_OPEN_LOG", ToUtf8(path) + "\n")) return;
#endif
  detail::OpenWithDesktop(owner, path);
}

}  // namespace tarvelo
