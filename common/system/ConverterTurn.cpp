#include "system/ConverterTurn.h"

#include <chrono>
#include <utility>

#include "system/NameChangeWatch.h"
#include "system/UserLock.h"

namespace tarvelo {

namespace {
TUserLock g_turn;
TUserLock g_line;
int g_linePlace = -1;
TUserLock g_slot;
TUserLock g_slotGate;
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
  for (int i = 0; i < kLinePlaces; ++i) {
    const TLockTry tried = g_line.TryTake(lockname::Line(ns, i));
    if (tried != TLockTry::Busy) {
      g_linePlace = tried == TLockTry::Taken ? i : -1;
      return tried;
    }
  }
  return TLockTry::Busy;
}

void ReleasePlaceInLine() {
  g_line.Release();
  g_linePlace = -1;
}

namespace {

// How long the first in line looks for the turn every 5 ms, and how often those in line look
// whether they are still needed.
constexpr std::chrono::milliseconds kQuickWait{2000};
constexpr std::chrono::milliseconds kLookAhead{500};

// Whether another converter holds place i now (one that cannot be had at all has nobody in it).
bool Waits(const std::u16string& ns, int place) {
  TUserLock probe;
  return probe.TryTake(lockname::Line(ns, place)) == TLockTry::Busy;
}

// Moves up to the place ahead when it is free: that one is taken before ours is let go, so that
// a converter in line never holds no place.
void MoveUp(const std::u16string& ns) {
  TUserLock ahead;
  if (ahead.TryTake(lockname::Line(ns, g_linePlace - 1)) != TLockTry::Taken) return;
  swap(g_line, ahead);  // ours goes with ahead
  --g_linePlace;
}

}  // namespace

TTurnWait AwaitConverterTurn(const std::u16string& ns, const std::u16string& signalFolder,
                             int milliseconds, const std::function<void()>& onceFirstInLine,
                             const std::function<bool(int ahead)>& needed) {
  if (const TLockTry turn = TakeConverterTurn(ns); turn != TLockTry::Busy) {
    return turn == TLockTry::Taken ? TTurnWait::Taken : TTurnWait::NotTaken;
  }
  // The place is an upper bound of those ahead (places free a moment while others move up); they
  // are counted only when the bound would not do.
  const auto stillNeeded = [&] {
    if (!needed) return g_linePlace == 0;
    if (needed(g_linePlace)) return true;
    int ahead = 0;
    for (int i = 0; i < g_linePlace; ++i) ahead += Waits(ns, i);
    return ahead < g_linePlace && needed(ahead);
  };
  if (TakePlaceInLine(ns) != TLockTry::Taken) return TTurnWait::NotTaken;
  if (!stillNeeded()) {
    ReleasePlaceInLine();  // as many wait ahead as there are jobs for them
    return TTurnWait::NotTaken;
  }
  TNameChangeWatch signal(signalFolder);
  using std::chrono::steady_clock;
  auto nextLook = steady_clock::now() + kLookAhead;
  const auto timeToLook = [&](steady_clock::time_point now) {
    if (now < nextLook) return false;
    nextLook = now + kLookAhead;
    return true;
  };
  // Behind others: up one place whenever the one ahead is free, for as long as it is needed.
  while (g_linePlace > 0) {
    if (signal.Changed(50)) {
      ReleasePlaceInLine();
      return TTurnWait::Signalled;
    }
    MoveUp(ns);
    if (g_linePlace > 0 && timeToLook(steady_clock::now()) && !stillNeeded()) {
      ReleasePlaceInLine();
      return TTurnWait::NotTaken;
    }
  }
  if (onceFirstInLine) onceFirstInLine();
  const auto start = steady_clock::now();
  const auto until = start + std::chrono::milliseconds(milliseconds);
  for (auto now = start; now < until; now = steady_clock::now()) {
    // Quick to follow a holder that answers at once (a burst); one that takes its time is
    // followed as soon as nobody notices, at fewer wake-ups.
    if (signal.Changed(now - start < kQuickWait ? 5 : 50)) {
      ReleasePlaceInLine();
      return TTurnWait::Signalled;
    }
    if (TakeConverterTurn(ns) == TLockTry::Taken) {
      ReleasePlaceInLine();  // the next one may move up now
      return TTurnWait::Taken;
    }
    if (timeToLook(now) && !stillNeeded()) {
      ReleasePlaceInLine();  // the jobs went elsewhere
      return TTurnWait::NotTaken;
    }
  }
  // The place first, then the turn once more: a holder that gives the turn back after this
  // finds nobody in line and starts a converter itself; one that gave it back before leaves it
  // to us.
  ReleasePlaceInLine();
  return TakeConverterTurn(ns) == TLockTry::Taken ? TTurnWait::Taken : TTurnWait::NotTaken;
}

bool ConverterWaitsInLine(const std::u16string& ns) {
  for (int i = 0; i < kLinePlaces; ++i) {
    if (Waits(ns, i)) return true;
  }
  return false;
}

TLockTry TakeConversionSlot(const std::u16string& ns) {
  if (g_slot.Held()) return TLockTry::Taken;
  for (int i = 0; i < ConversionSlotCount(); ++i) {
    const TLockTry tried = g_slot.TryTake(lockname::Slot(ns, i));
    if (tried == TLockTry::Taken) g_slotGate.Release();  // the next one waiting is first now
    if (tried != TLockTry::Busy) return tried;
  }
  return TLockTry::Busy;
}

int ConversionSlotPause(const std::u16string& ns) {
  return g_slotGate.TryTake(lockname::SlotGate(ns)) == TLockTry::Taken ? 5 : 50;
}

void ReleaseConversionSlot() {
  g_slot.Release();
  g_slotGate.Release();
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
