#include <windows.h>

#include <thread>

#include "core/Text.h"
#include "system/ConverterTurn.h"
#include "system/win32/UserLock_p.h"

namespace tarvelo {

namespace {
HANDLE g_turn = nullptr;
HANDLE g_slot = nullptr;
HANDLE g_line = nullptr;
HANDLE g_place = nullptr;
int g_placeNumber = -1;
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

bool TakePlaceInLine(const std::u16string& ns) {
  if (g_line) return true;
  return win::TryUserLock(ns + u"_line", g_line) == win::TLockTry::Taken;
}

void ReleasePlaceInLine() {
  Release(g_line);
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

int TakePanelPlace(const std::u16string& ns) {
  if (g_place) return g_placeNumber;
  for (int i = 0; i < kPanelPlaces; ++i) {
    const win::TLockTry tried = win::TryUserLock(ns + u"_panel" + IntToStr(i), g_place);
    if (tried == win::TLockTry::Failed) break;
    if (tried == win::TLockTry::Taken) return g_placeNumber = i;
  }
  g_place = nullptr;
  return -1;
}

void ReleasePanelPlace() {
  Release(g_place);
  g_placeNumber = -1;
}

}  // namespace tarvelo
