#include "view/timeaxis.h"

#include <algorithm>
#include <limits>

#include "recording/formatfloat.h"

namespace {

constexpr int32_t kSmallestTickSpacing = 4;  // closer ticks would merge into a bar
constexpr int64_t kTenthsPerMs = 10;
constexpr int64_t kTenthsPerSecond = 10000;
// Steps of a millisecond or more (10 tenths) label whole milliseconds; finer
// steps need the tenth.
constexpr int32_t kFinestWholeMsStep = 10;

int32_t clampToPixel(int64_t x) {
  return int32_t(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t TimeAxisTickSpacing(const TimeAxisInput& axis) {
  // TicksTime is in tenths of a millisecond and the screen in milliseconds,
  // so the screen holds ScreenLengthMS x 10 tenths over W pixels.
  const int64_t screenTenths = int64_t(axis.ScreenLengthMS) * kTenthsPerMs;
  if (screenTenths <= 0) return 0;
  return clampToPixel(int64_t(axis.TicksTime) * axis.W / screenTenths);
}

std::vector<TimeAxisTick> TimeAxisTicks(const TimeAxisInput& axis) {
  std::vector<TimeAxisTick> ticks;
  const int64_t spacing = TimeAxisTickSpacing(axis);
  if (spacing < kSmallestTickSpacing) return ticks;
  const int64_t plotLeft = int64_t(axis.xofs) + axis.InfoPanelWidth;
  // The row's end is tested without the margin, so the last tick may lie up
  // to one spacing past it.
  const int64_t rowEnd = int64_t(axis.InfoPanelWidth) + axis.W;
  for (int64_t k = 1;; ++k) {
    const int64_t x = plotLeft + k * spacing;
    const int64_t tenthsMs = int64_t(axis.BeginTimeMS) * kTenthsPerMs + k * int64_t(axis.TicksTime);
    ticks.push_back({clampToPixel(x), tenthsMs, TimeAxisLabel(tenthsMs, axis.TicksTime)});
    if (x > rowEnd) break;
  }
  return ticks;
}

std::string TimeAxisLabel(int64_t tenthsMs, int32_t TicksTime) {
  if (TicksTime < kFinestWholeMsStep) return formatFloat("0.0 ms", double(tenthsMs) / kTenthsPerMs);
  if (tenthsMs >= kTenthsPerSecond) return formatFloat("0.000", double(tenthsMs) / kTenthsPerSecond);
  return std::to_string(tenthsMs / kTenthsPerMs) + " ms";
}
