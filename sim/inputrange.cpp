#include "sim/inputrange.h"

#include <cmath>

namespace sim {

uint8_t codeOfVolts(const InputRange& range, double volts) {
  const double top = range.topHundredths / 100.0;
  const double span = (range.topHundredths - range.bottomHundredths) / 100.0;
  const double exact = (top - volts) * 255.0 / span;
  if (!(exact > 0)) return 0;  // also NaN: a broken signal must not wrap
  if (exact >= 255) return 255;
  // nearbyint rounds ties to even in the default rounding mode.
  return uint8_t(std::nearbyint(exact));
}

double voltsOfCode(const InputRange& range, int code) {
  return range.topHundredths / 100.0 - code * double(range.topHundredths - range.bottomHundredths) / 25500.0;
}

double voltsPerCode(const InputRange& range) {
  return double(range.topHundredths - range.bottomHundredths) / 25500.0;
}

}  // namespace sim
