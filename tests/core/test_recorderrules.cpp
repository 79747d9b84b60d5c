// The recorder page's rules: time per screen, tick, channel-set names,
// captions, the zoom history and the voltmeter's suspension count.
#include <gtest/gtest.h>

#include "app/recorderrules.h"

TEST(RecorderRules, ScreenLengthText) {
  struct Case {
    const char* text;
    std::optional<int32_t> ms;
  } cases[] = {
      {"100 ms", 100},   {"1 sec", 1000},   {"0.5 sec", 500},  {"2,5 sec", 2500}, {"5 ms", 5},
      {"0.4 ms", 0},     {"abc ms", {}},    {"100", {}},       {"", {}},          {" ms", {}},
      {"1e3 ms", {}},    {"-5 ms", {}},     {"200 sec", 200000},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseScreenLength(c.text), c.ms) << c.text;
}

TEST(RecorderRules, TickFollowsTheScreen) {
  struct Case {
    int32_t screenMs;
    double tick;
    std::optional<std::string> newTick;
  } cases[] = {
      {100, 1, "10"}, {5, 1, {}}, {10, 0.4, "1.00"}, {1000, 100, {}}, {1000, 10, "100"},
      {20, 1, {}},    {21, 1, "2"}, {1, 1, "0.10"},  {1000, 0, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(tickForScreen(c.screenMs, c.tick), c.newTick) << c.screenMs << " / " << c.tick;
  EXPECT_EQ(ticksTimeOfTick("100"), 1000);
  EXPECT_EQ(ticksTimeOfTick("0,25"), 2);  // 2.5 tenths, ties to even
  EXPECT_EQ(ticksTimeOfTick("0"), 0);
  EXPECT_EQ(ticksTimeOfTick("x"), std::nullopt);
  // A recording just opened: a tenth of the screen unless 100 ms gives 5..20 ticks.
  EXPECT_EQ(ticksTimeOnOpening(1000), 1000);
  EXPECT_EQ(ticksTimeOnOpening(2000), 1000);
  EXPECT_EQ(ticksTimeOnOpening(40), 40);      // 4 ms: ticks below 40 ms screens too
  EXPECT_EQ(ticksTimeOnOpening(5000), 5000);  // 500 ms, not 50 ticks in a smear
  EXPECT_EQ(ticksTimeOnOpening(5), 5);        // "0.50"
}

TEST(RecorderRules, ChannelSetFilesByName) {
  EXPECT_TRUE(IsChannelSetFile("/home/tech/set.osc"));
  EXPECT_TRUE(IsChannelSetFile("/home/tech/SET.Osc"));
  EXPECT_FALSE(IsChannelSetFile("/home/tech/rec.osd"));
  EXPECT_FALSE(IsChannelSetFile("/home/tech/data.old/set.osc"));  // the first full stop decides
  EXPECT_FALSE(IsChannelSetFile("/home/tech/set"));
}

TEST(RecorderRules, CaptionAndPanels) {
  EXPECT_EQ(mainCaption("/x/y/g16a.osd"), "Korvid (korvid.example.org) (g16a.osd)");
  EXPECT_EQ(frequencyPanelText(200000, 1), "200000  Гц");
  EXPECT_EQ(frequencyPanelText(50, 9990), "0.0  Гц");
  EXPECT_EQ(frequencyPanelText(500, 4), "125.0  Гц");
  EXPECT_EQ(lengthPanelText(2.5), "2.50 сек");
}

TEST(RecorderRules, ZoomHistoryKeepsFive) {
  ZoomHistory history;
  EXPECT_FALSE(history.pop());
  for (int i = 1; i <= 6; ++i) history.push(std::to_string(i) + " ms", i * 100);
  EXPECT_EQ(history.count(), 5u);
  EXPECT_EQ(history.entries().front().screenText, "2 ms");
  auto last = history.pop();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->screenText, "6 ms");
  EXPECT_EQ(last->position, 600);
}

TEST(RecorderRules, VoltmeterRunsAtZeroSuspensions) {
  VoltmeterSuspension meter;
  meter.suspend();
  meter.suspend();
  EXPECT_FALSE(meter.resume(false));
  EXPECT_FALSE(meter.resume(true));  // capturing: nothing changes
  EXPECT_EQ(meter.count(), 1);
  EXPECT_TRUE(meter.resume(false));
  EXPECT_TRUE(meter.resume(false));  // never below zero
  EXPECT_EQ(meter.count(), 0);
}
