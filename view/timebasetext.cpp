/*
 * Turns typed time-base text into milliseconds per screen and into TicksTime, and picks a tick
 * that keeps between 5 and 20 ticks on a screen. ticksTimeOnOpening feeds tickForScreen into
 * ticksTimeOfTick.
 */
#include "view/timebasetext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/numbertext.h"
#include "recording/formatfloat.h"

std::optional<int32_t> ParseScreenLength(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos || blank == 0) return std::nullopt;
  const std::string number = text.substr(0, blank);
  long double value = 0;
  // Only a point or a comma sends the number to the real-number parser. Any other number must be
  // whole, and strtoll must consume every character, so "12x ms" is rejected.
  if (number.find('.') != std::string::npos || number.find(',') != std::string::npos) {
    const std::optional<double> parsed = parseNumberText(number);
    if (!parsed) return std::nullopt;
    value = *parsed;
  } else {
    char* end = nullptr;
    const long long whole = std::strtoll(number.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    value = whole;
  }
  // "sec" found anywhere in the text scales the value before rounding, so "0.5 sec" gives 500 and
  // "0.4 ms" gives 0.
  if (text.find("sec") != std::string::npos) value *= 1000;
  value = std::nearbyint(value);
  if (value < 0 || value > 2147483647.0L) return std::nullopt;
  return int32_t(value);
}

std::optional<std::string> tickForScreen(int32_t screenMs, double tickMs) {
  // A zero tick counts as infinitely many ticks, so it is always replaced. A screen of 1000 ms
  // keeps a tick of 100 (ratio 10), but a tick of 20 (ratio 50) becomes "100".
  const double ratio = tickMs != 0 ? screenMs / tickMs : INFINITY;
  if (ratio <= 20 && ratio >= 5) return std::nullopt;
  const double tenth = screenMs / 10.0;
  if (tenth > 1) return std::to_string(int64_t(std::nearbyint(tenth)));
  return formatFloat("0.00", tenth);
}

std::optional<int32_t> ticksTimeOfTick(const std::string& text) {
  const std::optional<double> value = parseNumberText(text);
  if (!value || std::fabs(*value) > 200000000.0) return std::nullopt;
  return int32_t(std::nearbyint(*value * 10));
}

int32_t ticksTimeOnOpening(int32_t screenMs) {
  constexpr double kOpeningTickMs = 100;
  const std::string tick = tickForScreen(screenMs, kOpeningTickMs).value_or("100");
  return std::max<int32_t>(1, ticksTimeOfTick(tick).value_or(1000));
}
