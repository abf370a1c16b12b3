/*
 * Allows one conversion per hardware thread, or one when the count is unknown.
 */
#include <thread>

#include "system/ConverterTurn.h"

namespace tarvelo {

int ConversionSlotCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace tarvelo
