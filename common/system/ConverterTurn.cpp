#include "system/ConverterTurn.h"

#include <chrono>

#include "system/NameChangeWatch.h"
#include "system/UserLock.h"

namespace tarvelo {

namespace {
TUserLock g_turn;
TUserLock g_line;
TUserLock g_slot;
TUserLock g_place;
int g_placeNumber = -1;
std::u16string g_failure;
}  // namespace

TLockTry TakeConverterTurn(const std::u16string& ns) {
  const TLockTry tried = g_turn.TryTake(lockname::Turn(ns));
  g_failure = tried == TLockTry::Failed ? g_turn.Failure() : std::u16string();
  return tried;
}

void ReleaseConverterTurn() {
  g_turn.Release();
}

std::u16string ConverterTurnFailure() {
  return g_failure;
}

TLockTry TakePlaceInLine(const std::u16string& ns) {
  return g_line.TryTake(lockname::Line(ns));
}

void ReleasePlaceInLine() {
  g_line.Release();
}

TTurnWait AwaitConverterTurn(const std::u16string& ns, const std::u16string& signalFolder,
                             int milliseconds, const std::function<void()>& onceInLine) {
  if (const TLockTry turn = TakeConverterTurn(ns); turn != TLockTry::Busy) {
    return turn == TLockTry::Taken ? TTurnWait::Taken : TTurnWait::NotTaken;
  }
  if (TakePlaceInLine(ns) != TLockTry::Taken) return TTurnWait::NotTaken;
  TNameChangeWatch signal(signalFolder);
  if (onceInLine) onceInLine();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    if (signal.Changed(5)) {
      ReleasePlaceInLine();
      return TTurnWait::Signalled;
    }
    if (TakeConverterTurn(ns) == TLockTry::Taken) {
      ReleasePlaceInLine();  // the next one may queue behind us now
      return TTurnWait::Taken;
    }
  }
  // The place first, then the turn once more: a holder that gives the turn back after this
  // finds nobody in line and starts a converter itself; one that gave it back before leaves it
  // to us.
  ReleasePlaceInLine();
  return TakeConverterTurn(ns) == TLockTry::Taken ? TTurnWait::Taken : TTurnWait::NotTaken;
}

bool ConverterWaitsInLine(const std::u16string& ns) {
  // A place that cannot be had at all has nobody in it.
  const TLockTry tried = TakePlaceInLine(ns);
  if (tried == TLockTry::Taken) ReleasePlaceInLine();
  return tried == TLockTry::Busy;
}

TLockTry TakeConversionSlot(const std::u16string& ns) {
  if (g_slot.Held()) return TLockTry::Taken;
  for (int i = 0; i < ConversionSlotCount(); ++i) {
    const TLockTry tried = g_slot.TryTake(lockname::Slot(ns, i));
    if (tried != TLockTry::Busy) return tried;
  }
  return TLockTry::Busy;
}

void ReleaseConversionSlot() {
  g_slot.Release();
}

int TakePanelPlace(const std::u16string& ns) {
  if (g_place.Held()) return g_placeNumber;
  for (int i = 0; i < kPanelPlaces; ++i) {
    const TLockTry tried = g_place.TryTake(lockname::PanelPlace(ns, i));
    if (tried == TLockTry::Failed) break;
    if (tried == TLockTry::Taken) return g_placeNumber = i;
  }
  return -1;
}

void ReleasePanelPlace() {
  g_place.Release();
  g_placeNumber = -1;
}

}  // namespace tarvelo
