#pragma once
// The converters' turn: of one user's converters of one namespace, only the holder of the turn
// lists, claims and asks in its save dialog, so that one save dialog at a time is open; the turn
// is given back once the dialog is answered, and conversions then run side by side, as many at
// once as there are conversion slots. The system releases the turn and a slot when their holder
// dies, so a crashed or killed converter never keeps them. Both backends take locks of the user's
// own beside the watcher's guard, which no other user can create or hold:
// win32/ConverterTurn_win.cpp (in the user's local application data, shared by all of the user's
// sessions), linux/ConverterTurn_linux.cpp (an flock in the user's runtime folder).
#include <string>

namespace tarvelo {

// Takes the turn of namespace ns without waiting; true when this process holds it now (also when
// it held it already).
bool TakeConverterTurn(const std::u16string& ns);

// Gives the turn back; nothing when it is not held.
void ReleaseConverterTurn();

// Why the last TakeConverterTurn did not get the turn when that was no other converter holding it
// but a lock that cannot be had at all (its place, the system's reason); empty otherwise.
std::u16string ConverterTurnFailure();

// The conversion slots bound the conversions that run at once to the machine's cores. Takes a free
// slot of namespace ns without waiting; true when this process holds one now. The system frees a
// slot when its holder dies.
bool TakeConversionSlot(const std::u16string& ns);
void ReleaseConversionSlot();
// How many slots there are: the number of cores this process may use, at least 1.
int ConversionSlotCount();

}  // namespace tarvelo
