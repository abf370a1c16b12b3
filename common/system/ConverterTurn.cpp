#include "system/ConverterTurn.h"

#include <chrono>

#include "system/NameChangeWatch.h"

namespace tarvelo {

TTurnWait AwaitConverterTurn(const std::u16string& ns, const std::u16string& signalFolder,
                             int milliseconds) {
  if (TakeConverterTurn(ns)) return TTurnWait::Taken;
  if (!ConverterTurnFailure().empty() || !TakePlaceInLine(ns)) return TTurnWait::NotTaken;
  TNameChangeWatch signal(signalFolder);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    if (signal.Changed(5)) {
      ReleasePlaceInLine();
      return TTurnWait::Signalled;
    }
    if (TakeConverterTurn(ns)) {
      ReleasePlaceInLine();  // the next one may queue behind us now
      return TTurnWait::Taken;
    }
  }
  // The place first, then the turn once more: a holder that gives the turn back after this
  // finds nobody in line and starts a converter itself; one that gave it back before leaves it
  // to us.
  ReleasePlaceInLine();
  return TakeConverterTurn(ns) ? TTurnWait::Taken : TTurnWait::NotTaken;
}

bool ConverterWaitsInLine(const std::u16string& ns) {
  if (!TakePlaceInLine(ns)) return true;
  ReleasePlaceInLine();
  return false;
}

}  // namespace tarvelo
