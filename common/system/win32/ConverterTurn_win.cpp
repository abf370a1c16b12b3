#include <windows.h>

#include "core/Win32Support_p.h"
#include "system/ConverterTurn.h"

// A mutex is owned by the thread that waited on it: the turn is taken and given back on the main
// thread. The system hands an abandoned mutex to the next taker, so a dead holder frees the turn.

namespace tarvelo {

namespace {
HANDLE g_turn = nullptr;
}  // namespace

bool TakeConverterTurn(const std::u16string& ns) {
  if (g_turn) return true;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win::Wide(ns + u"_turn").c_str());
  if (!mutex) return false;
  const DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  g_turn = mutex;
  return true;
}

void ReleaseConverterTurn() {
  if (!g_turn) return;
  ReleaseMutex(g_turn);
  CloseHandle(g_turn);
  g_turn = nullptr;
}

}  // namespace tarvelo
