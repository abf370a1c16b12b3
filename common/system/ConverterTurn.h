#pragma once
// The converters' turn: of one user's converters of one namespace, only the holder of the turn
// lists, claims and asks in its save dialog, so that one save dialog at a time is open; the turn
// is given back once the dialog is answered, and conversions then run side by side, as many at
// once as there are conversion slots. The system releases the turn and a slot when their holder
// dies, so a crashed or killed converter never keeps them: all are locks of the user's own
// (system/UserLock.h) beside the watcher's guard. The backends (win32/ConverterTurn_win.cpp,
// linux/ConverterTurn_linux.cpp) only count the cores.
#include <functional>
#include <string>

#include "system/UserLock.h"

namespace tarvelo {

// More panels than a screen holds go where a lone one would.
inline constexpr int kPanelPlaces = 64;
// Converters waiting in line at most; one more ends at once.
inline constexpr int kLinePlaces = 64;

// Takes the turn of namespace ns without waiting: Taken when this process holds it now (also when
// it held it already), Busy when another converter does, Failed when the lock cannot be had at
// all (ConverterTurnFailure says why).
[[nodiscard]] TLockTry TakeConverterTurn(const std::u16string& ns);

// Gives the turn back; nothing when it is not held.
void ReleaseConverterTurn();

enum class TTurnWait { Taken, NotTaken, Signalled };

// For a converter that has just started: takes the turn, or waits in line for it, so that the
// converters started for a burst of jobs take their turns one after the other instead of ending
// and being started again, and a holder that is passing the turn on (or has just died) is not
// mistaken for one that keeps it. A converter in line takes the lowest free place and moves up
// whenever the place ahead is free; it stays only while needed(ahead) says so for the number of
// converters ahead of it (by default only the first is needed: one in line, any other ends at
// once), and ends as soon as it is not. At place 0 it runs onceFirstInLine (what it can do
// beforehand, so that the turn finds it ready) and waits for the turn up to milliseconds,
// looking every 5 ms for the first two seconds and every 50 ms after them, and only while it is
// still needed. The one in line looks for jobs once it has the turn. Signalled: a file name
// changed in signalFolder (the shutdown signal) while it waited; it then holds nothing.
TTurnWait AwaitConverterTurn(const std::u16string& ns, const std::u16string& signalFolder,
                             int milliseconds, const std::function<void()>& onceFirstInLine = {},
                             const std::function<bool(int ahead)>& needed = {});

// True when a converter of namespace ns waits in line for the turn: a holder that gives the turn
// back then need not start another for the jobs it leaves.
bool ConverterWaitsInLine(const std::u16string& ns);

// A place in line itself (used by the two above): the lowest free one, taken without waiting,
// freed by the system when its holder dies.
[[nodiscard]] TLockTry TakePlaceInLine(const std::u16string& ns);
void ReleasePlaceInLine();

// Why the last TakeConverterTurn failed: the lock's place and the system's reason; empty after
// Taken or Busy.
std::u16string ConverterTurnFailure();

// The conversion slots bound the conversions that run at once to the machine's cores. Takes a free
// slot of namespace ns without waiting: Taken when this process holds one now, Busy when all are
// held, Failed when none can be had at all. The system frees a slot when its holder dies.
[[nodiscard]] TLockTry TakeConversionSlot(const std::u16string& ns);
// While all slots are busy: how long to pause, in milliseconds, before trying again. The first
// converter waiting (it holds the slots' gate until it has a slot) tries every 5 ms, so that a
// slot given up is busy again at once; the others only every 50 ms, to become the first.
int ConversionSlotPause(const std::u16string& ns);
// Gives the slot back (and the gate, when waiting ends without a slot).
void ReleaseConversionSlot();
// How many slots there are: the number of cores this process may use, at least 1.
int ConversionSlotCount();

// The places of the converters' panels on the screen, numbered from 0 (the lowest): takes the
// lowest free place of namespace ns and returns its number (-1 when none can be had: the panel
// then goes where a lone one would). The system frees a place when its holder dies.
int TakePanelPlace(const std::u16string& ns);
void ReleasePanelPlace();

}  // namespace tarvelo
