// The time axis above the traces: where its ticks go and what they say.
// Pure functions of the view's geometry and time base, so the grid, the
// widget and the tests agree on every tick without a window.
//
// Ticks stand at the whole multiples of the step that fall on the screen,
// each at the exact column of its time measured from the exact time of the
// screen's first frame, so every label is the time under it:
//
//   start 0.7 ms, step 0.2 ms:   |    '     '     '     '   ...
//                              0.7  0.8   1.0   1.2   1.4
//                              (axis) ^ the first tick after the start
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TimeAxisInput {
  int32_t plotLeft = 60;          // view x of the plot's left edge
  int32_t W = 0;                  // plot width, pixels
  int32_t ScreenLengthMS = 1000;
  int32_t TicksTime = 1000;       // tick step, tenths of a millisecond
  long double beginSeconds = 0;   // exact time of the first frame shown
};

struct TimeAxisTick {
  int32_t x = 0;          // view pixel
  int64_t tenthsMs = 0;   // the time the tick stands for
  std::string label;
};

// Pixels between ticks, unrounded; below 4 the axis has no ticks.
long double timeAxisTickSpacing(const TimeAxisInput& axis);

// The ticks after the screen's start up to its end (the plot's right edge).
std::vector<TimeAxisTick> timeAxisTicks(const TimeAxisInput& axis);

// The label of a tick at `tenthsMs` on an axis with the given step: as many
// digits as the step needs, milliseconds below a second ("1.5 ms",
// "200 ms"), seconds from one second on ("1.000 s", "1.0005 s").
std::string timeAxisLabel(int64_t tenthsMs, int32_t TicksTime);
