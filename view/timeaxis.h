// The time axis above the traces: where its ticks go and what they say.
// Pure functions of the view's geometry and time base, so the grid, the
// widget and the tests agree on every tick without a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TimeAxisInput {
  int32_t xofs = 10;            // left margin, pixels
  int32_t InfoPanelWidth = 50;  // channel panel left of the plot, pixels
  int32_t W = 0;                // plot width, pixels
  int32_t ScreenLengthMS = 1000;
  int32_t TicksTime = 1000;     // tick step, tenths of a millisecond
  int32_t BeginTimeMS = 0;      // time of the first frame shown
};

struct TimeAxisTick {
  int32_t x = 0;          // view pixel
  int64_t tenthsMs = 0;   // the time the tick stands for
  std::string label;
};

// Pixels between ticks; below 4 the axis has no ticks.
int32_t TimeAxisTickSpacing(const TimeAxisInput& axis);

// Ticks 1, 2, ... from the plot's left edge. The row stops after the first
// tick past InfoPanelWidth + W, which is still drawn.
std::vector<TimeAxisTick> TimeAxisTicks(const TimeAxisInput& axis);

// The label of a tick at `tenthsMs` on an axis with the given step.
std::string TimeAxisLabel(int64_t tenthsMs, int32_t TicksTime);
