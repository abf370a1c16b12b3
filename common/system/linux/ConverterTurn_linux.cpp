#include <sched.h>

#include <thread>

#include "system/ConverterTurn.h"

namespace tarvelo {

int ConversionSlotCount() {
  // The cores this process may run on (a container's or taskset's share), not all the machine's.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace tarvelo
