#include <windows.h>

#include <thread>

#include "core/Text.h"
#include "system/ConverterTurn.h"
#include "system/win32/UserLock_p.h"

namespace tarvelo {

namespace {
HANDLE g_turn = nullptr;
HANDLE g_slot = nullptr;
std::u16string g_failure;

void Release(HANDLE& held) {
  if (!held) return;
  CloseHandle(held);
  held = nullptr;
}
}  // namespace

bool TakeConverterTurn(const std::u16string& ns) {
  if (g_turn) return true;
  g_failure.clear();
  return win::TryUserLock(ns + u"_turn", g_turn, &g_failure) == win::TLockTry::Taken;
}

void ReleaseConverterTurn() {
  Release(g_turn);
}

std::u16string ConverterTurnFailure() {
  return g_failure;
}

int ConversionSlotCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

bool TakeConversionSlot(const std::u16string& ns) {
  if (g_slot) return true;
  for (int i = 0; i < ConversionSlotCount(); ++i) {
    if (win::TryUserLock(ns + u"_slot" + IntToStr(i), g_slot) == win::TLockTry::Taken) {
      return true;
    }
  }
  return false;
}

void ReleaseConversionSlot() {
  Release(g_slot);
}

}  // namespace tarvelo
