#include <sched.h>
#include <unistd.h>

#include <thread>

#include "core/Text.h"
#include "system/ConverterTurn.h"
#include "system/linux/UserLock_p.h"

namespace tarvelo {

namespace {
int g_turn = -1;
int g_slot = -1;
int g_line = -1;
int g_place = -1;
int g_placeNumber = -1;
std::u16string g_failure;
}  // namespace

bool TakeConverterTurn(const std::u16string& ns) {
  if (g_turn >= 0) return true;
  g_failure.clear();
  int fd = -1;
  if (posix::TryUserLock(ns + u"_turn", fd, &g_failure) != posix::TLockTry::Taken) return false;
  g_turn = fd;
  return true;
}

void ReleaseConverterTurn() {
  if (g_turn < 0) return;
  close(g_turn);
  g_turn = -1;
}

bool TakePlaceInLine(const std::u16string& ns) {
  if (g_line >= 0) return true;
  int fd = -1;
  if (posix::TryUserLock(ns + u"_line", fd) != posix::TLockTry::Taken) return false;
  g_line = fd;
  return true;
}

void ReleasePlaceInLine() {
  if (g_line < 0) return;
  close(g_line);
  g_line = -1;
}

std::u16string ConverterTurnFailure() {
  return g_failure;
}

int ConversionSlotCount() {
  // The cores this process may run on (a container's or taskset's share), not all the machine's.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

bool TakeConversionSlot(const std::u16string& ns) {
  if (g_slot >= 0) return true;
  for (int i = 0; i < ConversionSlotCount(); ++i) {
    int fd = -1;
    if (posix::TryUserLock(ns + u"_slot" + IntToStr(i), fd) == posix::TLockTry::Taken) {
      g_slot = fd;
      return true;
    }
  }
  return false;
}

void ReleaseConversionSlot() {
  if (g_slot < 0) return;
  close(g_slot);
  g_slot = -1;
}

int TakePanelPlace(const std::u16string& ns) {
  if (g_place >= 0) return g_placeNumber;
  for (int i = 0; i < kPanelPlaces; ++i) {
    const posix::TLockTry tried = posix::TryUserLock(ns + u"_panel" + IntToStr(i), g_place);
    if (tried == posix::TLockTry::Failed) break;
    if (tried == posix::TLockTry::Taken) return g_placeNumber = i;
  }
  g_place = -1;
  return -1;
}

void ReleasePanelPlace() {
  if (g_place < 0) return;
  close(g_place);
  g_place = -1;
  g_placeNumber = -1;
}

}  // namespace tarvelo
