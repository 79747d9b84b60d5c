// Tick positions and labels of the time axis.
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
  // A 500-pixel plot right of a 50-pixel panel and a 10-pixel margin.
  const auto ticks = TimeAxisTicks({.xofs = 10, .InfoPanelWidth = 50, .W = 500, .ScreenLengthMS = 1000,
                                    .TicksTime = 1000, .BeginTimeMS = 0});
  EXPECT_EQ(xs(ticks), (std::vector<int32_t>{110, 160, 210, 260, 310, 360, 410, 460, 510, 560}));
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"100 ms", "200 ms", "300 ms", "400 ms", "500 ms", "600 ms",
                                                     "700 ms", "800 ms", "900 ms", "1.000"}));
}

TEST(TimeAxis, RowEndsAfterTheFirstTickPastPanelAndPlot) {
  struct Case {
    int32_t W, TicksTime;
    int32_t spacing;
    size_t count;
    int32_t lastX;
  } cases[] = {
      {500, 900, 45, 11, 555},  // 510 is not past 550, 555 is
      {520, 1000, 52, 10, 580},
      {500, 80, 4, 123, 552},   // the closest spacing still drawn
      {500, 79, 3, 0, 0},       // too close: no ticks
      {500, 20000, 1000, 1, 1060},
  };
  for (const auto& c : cases) {
    const TimeAxisInput axis{.xofs = 10, .InfoPanelWidth = 50, .W = c.W, .ScreenLengthMS = 1000,
                             .TicksTime = c.TicksTime, .BeginTimeMS = 0};
    EXPECT_EQ(TimeAxisTickSpacing(axis), c.spacing) << c.TicksTime;
    const auto ticks = TimeAxisTicks(axis);
    ASSERT_EQ(ticks.size(), c.count) << c.TicksTime;
    if (c.count > 0) {
      EXPECT_EQ(ticks.back().x, c.lastX) << c.TicksTime;
    }
  }
  EXPECT_TRUE(TimeAxisTicks({.W = 500, .ScreenLengthMS = 0}).empty());
}

TEST(TimeAxis, LabelsCountFromTheScreenStart) {
  const auto ticks = TimeAxisTicks({.xofs = 10, .InfoPanelWidth = 50, .W = 500, .ScreenLengthMS = 1000,
                                    .TicksTime = 2500, .BeginTimeMS = 750});
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"1.000", "1.250", "1.500", "1.750"}));
  EXPECT_EQ(ticks.front().tenthsMs, 10000);
}

TEST(TimeAxis, LabelTexts) {
  struct Case {
    int64_t tenthsMs;
    int32_t TicksTime;
    const char* label;
  } cases[] = {
      {9999, 1000, "999 ms"},  // whole milliseconds below a second
      {10000, 1000, "1.000"},  // seconds from one second on
      {123450, 10, "12.345"},
      {15, 10, "1 ms"},        // a millisecond step shows no tenths
      {5, 9, "0.5 ms"},        // finer steps do, at any size
      {15000, 5, "1500.0 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeAxisLabel(c.tenthsMs, c.TicksTime), c.label) << c.tenthsMs;
}
