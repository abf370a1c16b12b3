#pragma once
// The converters' turn: of one user's converters of one namespace, only the holder of the turn
// lists, claims and converts, so that one save dialog at a time is open. The system releases the
// turn when its holder dies, so a crashed or killed converter never keeps it. Backends:
// win32/ConverterTurn_win.cpp (a named mutex of the session), linux/ConverterTurn_linux.cpp (an
// flock beside the watcher's guard).
#include <string>

namespace tarvelo {

// Takes the turn of namespace ns without waiting; true when this process holds it now (also when
// it held it already). Windows: call it, and ReleaseConverterTurn, on the main thread, which then
// owns the turn.
bool TakeConverterTurn(const std::u16string& ns);

// Gives the turn back; nothing when it is not held.
void ReleaseConverterTurn();

}  // namespace tarvelo
