#pragma once
// The converters' turn: of one user's converters of one namespace, only the holder of the turn
// lists, claims and converts, so that one save dialog at a time is open. The system releases the
// turn when its holder dies, so a crashed or killed converter never keeps it. Both backends take
// a lock of the user's own beside the watcher's guard, which no other user can create or hold:
// win32/ConverterTurn_win.cpp (in the user's local application data, shared by all of the user's
// sessions), linux/ConverterTurn_linux.cpp (an flock in the user's runtime folder).
#include <string>

namespace tarvelo {

// Takes the turn of namespace ns without waiting; true when this process holds it now (also when
// it held it already).
bool TakeConverterTurn(const std::u16string& ns);

// Gives the turn back; nothing when it is not held.
void ReleaseConverterTurn();

}  // namespace tarvelo
