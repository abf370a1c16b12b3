#include "ChildProgram.h"

#include "system/SpecialFolders.h"

namespace tarvelo::test {

std::u16string ChildProgram() {
  return GetInstallDir() + u"tarvelo_test_child" TARVELO_EXE_SUFFIX;
}

TCommandLine ChildCommand(std::initializer_list<std::u16string> args) {
  TCommandLine cmd{{ChildProgram(), true, u""}};
  for (const auto& a : args) cmd.push_back({a, false, u""});
  return cmd;
}

std::u16string AwkwardName() {
#ifdef _WIN32
  // A Windows path can hold no double quote, so a quoted element never needs escaping.
  return u"Mein Ordner 100% äöüß %PATH% 'x'";
#else
  return u"Mein Ordner 100% äöüß \"zitiert\" $HOME * \\ 'x'";
#endif
}

TickCounter::TickCounter(int intervalMs) {
  timer_.OnTimer = [this](TObject*) { ++ticks_; };
  timer_.SetInterval(intervalMs);
  timer_.SetEnabled(true);
}

}  // namespace tarvelo::test
