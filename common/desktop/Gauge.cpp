/*
 * Turns a gauge's value into filled pixels and keeps that value within 0 to 100, telling the
 * backend only about real changes.
 */
#include "desktop/Gauge.h"

#include <algorithm>

namespace tarvelo {

int GaugeFillWidth(int value, int innerWidth) {
  // Multiplies before dividing, rounding down: 50 of 199 pixels gives 99.
  return std::max(0, innerWidth) * std::clamp(value, 0, 100) / 100;
}

void TGauge::SetValue(int value) {
  const int clamped = std::clamp(value, 0, 100);
  if (clamped == value_) return;
  value_ = clamped;
  ValueChanged();
}

}  // namespace tarvelo
