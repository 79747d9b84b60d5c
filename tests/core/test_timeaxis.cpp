// Tick positions and labels of the time axis: every label is the time
// under its tick.
#include <gtest/gtest.h>

#include "view/timeaxis.h"

namespace {

std::vector<int32_t> xs(const std::vector<TimeAxisTick>& ticks) {
  std::vector<int32_t> out;
  for (const auto& t : ticks) out.push_back(t.x);
  return out;
}

std::vector<std::string> labels(const std::vector<TimeAxisTick>& ticks) {
  std::vector<std::string> out;
  for (const auto& t : ticks) out.push_back(t.label);
  return out;
}

}  // namespace

TEST(TimeAxis, OneSecondInTenthSteps) {
  // A 500-pixel plot from x = 60.
  const auto ticks =
      timeAxisTicks({.plotLeft = 60, .W = 500, .ScreenLengthMS = 1000, .TicksTime = 1000, .beginSeconds = 0});
  EXPECT_EQ(xs(ticks), (std::vector<int32_t>{110, 160, 210, 260, 310, 360, 410, 460, 510, 560}));
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"100 ms", "200 ms", "300 ms", "400 ms", "500 ms", "600 ms",
                                                     "700 ms", "800 ms", "900 ms", "1.0 s"}));
}

// Each tick stands at the column of its own time, measured from the exact
// time of the screen's first frame.
TEST(TimeAxis, TicksAreTheTimesUnderThem) {
  // A 1 ms screen that starts at 0.7 ms: ticks on the whole 0.2 ms.
  auto ticks = timeAxisTicks({.plotLeft = 60, .W = 1000, .ScreenLengthMS = 1, .TicksTime = 2, .beginSeconds = 0.0007L});
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"0.8 ms", "1.0 ms", "1.2 ms", "1.4 ms", "1.6 ms"}));
  EXPECT_EQ(xs(ticks), (std::vector<int32_t>{160, 360, 560, 760, 960}));

  // A step with a fraction keeps it.
  ticks = timeAxisTicks({.plotLeft = 60, .W = 1000, .ScreenLengthMS = 10, .TicksTime = 15, .beginSeconds = 0});
  EXPECT_EQ(labels(ticks),
            (std::vector<std::string>{"1.5 ms", "3.0 ms", "4.5 ms", "6.0 ms", "7.5 ms", "9.0 ms"}));

  // 60.5 pixels a tick: the twentieth lies on the right edge, not 10 px short.
  ticks = timeAxisTicks({.plotLeft = 60, .W = 1210, .ScreenLengthMS = 1000, .TicksTime = 500, .beginSeconds = 0});
  ASSERT_EQ(ticks.size(), 20u);
  EXPECT_EQ(ticks[9].x, 60 + 605);
  EXPECT_EQ(ticks.back().x, 60 + 1210);

  // A start on a whole multiple puts no tick on the axis line.
  ticks = timeAxisTicks({.plotLeft = 60, .W = 500, .ScreenLengthMS = 1000, .TicksTime = 2500, .beginSeconds = 0.75L});
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"1.00 s", "1.25 s", "1.50 s", "1.75 s"}));
  EXPECT_EQ(ticks.front().tenthsMs, 10000);
  EXPECT_EQ(ticks.front().x, 60 + 125);
  EXPECT_EQ(ticks.back().x, 60 + 500);

  // A start between multiples, as position / freq gives it.
  ticks = timeAxisTicks(
      {.plotLeft = 0, .W = 1000, .ScreenLengthMS = 100, .TicksTime = 100, .beginSeconds = 12345.0L / 10000});
  EXPECT_EQ(ticks.front().label, "1.24 s");
  EXPECT_EQ(ticks.front().x, 55);  // 5.5 ms after the start
}

TEST(TimeAxis, NoTickPastThePlotAndNoneTooClose) {
  struct Case {
    int32_t W, TicksTime;
    size_t count;
    int32_t lastX;
  } cases[] = {
      {500, 900, 11, 555},   // 45 px apart; 100 ms is 0.99 of the plot
      {520, 1000, 10, 580},  // the last on the right edge
      {500, 80, 125, 560},   // 4 px apart: the closest spacing still drawn
      {500, 79, 0, 0},       // closer: no ticks
      {500, 20000, 0, 0},    // one step is longer than the screen
  };
  for (const auto& c : cases) {
    const auto ticks = timeAxisTicks(
        {.plotLeft = 60, .W = c.W, .ScreenLengthMS = 1000, .TicksTime = c.TicksTime, .beginSeconds = 0});
    ASSERT_EQ(ticks.size(), c.count) << c.TicksTime;
    if (c.count > 0) {
      EXPECT_EQ(ticks.back().x, c.lastX) << c.TicksTime;
    }
    for (const auto& t : ticks) EXPECT_LE(t.x, 60 + c.W);
  }
  EXPECT_TRUE(timeAxisTicks({.W = 500, .ScreenLengthMS = 0}).empty());
  EXPECT_TRUE(timeAxisTicks({.W = 500, .ScreenLengthMS = 1000, .TicksTime = 0}).empty());
}

TEST(TimeAxis, LabelTexts) {
  struct Case {
    int64_t tenthsMs;
    int32_t TicksTime;
    const char* label;
  } cases[] = {
      {9990, 1000, "999 ms"},     // whole milliseconds below a second
      {10000, 1000, "1.0 s"},     // seconds from one second on, with their unit
      {123450, 10, "12.345 s"},
      {123450, 50, "12.345 s"},
      {20, 10, "2 ms"},           // a millisecond step shows no tenths
      {15, 15, "1.5 ms"},         // a step with a tenth does
      {5, 5, "0.5 ms"},
      {15005, 5, "1.5005 s"},
      {2600000, 1300000, "260 s"},  // seconds with the decimals the step needs
      {25000, 2500, "2.50 s"},
      {12500, 2500, "1.25 s"},
      {20000, 10000, "2 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeAxisLabel(c.tenthsMs, c.TicksTime), c.label) << c.tenthsMs;
}
