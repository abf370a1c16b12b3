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

}  // namespace tarvelo
