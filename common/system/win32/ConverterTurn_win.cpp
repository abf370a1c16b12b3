/*
 * Holds the converters' turn as one process-wide lock file handle; taking it again while held
 * succeeds at once, and closing it gives it back.
 */
#include <windows.h>

#include "system/ConverterTurn.h"
#include "system/win32/UserLock_p.h"

namespace tarvelo {

namespace {
HANDLE g_turn = nullptr;
}  // namespace

bool TakeConverterTurn(const std::u16string& ns) {
  if (g_turn) return true;
  HANDLE file = nullptr;
  if (win::TryUserLock(ns + u"_turn", file) != win::TLockTry::Taken) return false;
  g_turn = file;
  return true;
}

void ReleaseConverterTurn() {
  if (!g_turn) return;
  CloseHandle(g_turn);
  g_turn = nullptr;
}

}  // namespace tarvelo
