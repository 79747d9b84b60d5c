#include "view/timeaxis.h"

#include <algorithm>
#include <cmath>

#include "recording/formatfloat.h"

namespace {

constexpr long double kSmallestTickSpacing = 4;  // closer ticks would merge into a bar
constexpr int64_t kTenthsPerMs = 10;
constexpr int64_t kTenthsPerSecond = 10000;
// A start within this many tenths of a tick time counts as on it: the
// start comes from a division and may miss a whole multiple by a rounding.
constexpr long double kOnTick = 1e-6L;

}  // namespace

long double timeAxisTickSpacing(const TimeAxisInput& axis) {
  // TicksTime is in tenths of a millisecond and the screen in milliseconds,
  // so the screen holds ScreenLengthMS x 10 tenths over W pixels.
  const long double screenTenths = (long double)axis.ScreenLengthMS * kTenthsPerMs;
  if (screenTenths <= 0 || axis.W <= 0 || axis.TicksTime <= 0) return 0;
  return (long double)axis.TicksTime * axis.W / screenTenths;
}

std::vector<TimeAxisTick> timeAxisTicks(const TimeAxisInput& axis) {
  std::vector<TimeAxisTick> ticks;
  if (timeAxisTickSpacing(axis) < kSmallestTickSpacing) return ticks;
  const long double step = axis.TicksTime;
  const long double startTenths = std::max(0.0L, axis.beginSeconds) * kTenthsPerSecond;
  const long double endTenths = startTenths + (long double)axis.ScreenLengthMS * kTenthsPerMs;
  const long double pixelsPerTenth = (long double)axis.W / ((long double)axis.ScreenLengthMS * kTenthsPerMs);
  // The first multiple after the start: a tick on the start would lie on the
  // axis line itself.
  for (int64_t j = int64_t(std::floor(startTenths / step + kOnTick)) + 1;; ++j) {
    const int64_t tenths = j * int64_t(axis.TicksTime);
    if (tenths > endTenths + kOnTick * step) break;
    const int64_t x = axis.plotLeft + std::llround((tenths - startTenths) * pixelsPerTenth);
    if (x > int64_t(axis.plotLeft) + axis.W) break;
    ticks.push_back({int32_t(x), tenths, timeAxisLabel(tenths, axis.TicksTime)});
  }
  return ticks;
}

std::string timeAxisLabel(int64_t tenthsMs, int32_t TicksTime) {
  // A step in whole milliseconds needs no tenth.
  const bool tenths = TicksTime % kTenthsPerMs != 0;
  if (tenthsMs >= kTenthsPerSecond) {
    // Seconds with the decimals the step needs: a step of 130 s labels
    // "130 s", of 250 ms "1.25 s".
    static const char* const kFormats[] = {"0 s", "0.0 s", "0.00 s", "0.000 s", "0.0000 s"};
    int decimals = 4;
    for (int64_t unit = 1; decimals > 0 && TicksTime % (unit * 10) == 0; unit *= 10) --decimals;
    return formatFloat(kFormats[decimals], double(tenthsMs) / kTenthsPerSecond);
  }
  if (tenths) return formatFloat("0.0 ms", double(tenthsMs) / kTenthsPerMs);
  return std::to_string(tenthsMs / kTenthsPerMs) + " ms";
}
