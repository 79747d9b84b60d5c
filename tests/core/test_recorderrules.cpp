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
  for (const auto& c : cases) EXPECT_EQ(TickForScreen(c.screenMs, c.tick), c.newTick) << c.screenMs << " / " << c.tick;
  EXPECT_EQ(TicksTimeOfTick("100"), 1000);
  EXPECT_EQ(TicksTimeOfTick("0,25"), 2);  // 2.5 tenths, ties to even
  EXPECT_EQ(TicksTimeOfTick("0"), 0);
  EXPECT_EQ(TicksTimeOfTick("x"), std::nullopt);
  // A recording just opened: a tenth of the screen unless 100 ms gives 5..20 ticks.
  EXPECT_EQ(TicksTimeOnOpening(1000), 1000);
  EXPECT_EQ(TicksTimeOnOpening(2000), 1000);
  EXPECT_EQ(TicksTimeOnOpening(40), 40);      // 4 ms: ticks below 40 ms screens too
  EXPECT_EQ(TicksTimeOnOpening(5000), 5000);  // 500 ms, not 50 ticks in a smear
  EXPECT_EQ(TicksTimeOnOpening(5), 5);        // "0.50"
}

TEST(RecorderRules, ChannelSetFilesByName) {
  EXPECT_TRUE(IsChannelSetFile("/home/tech/set.osc"));
  EXPECT_TRUE(IsChannelSetFile("/home/tech/SET.Osc"));
  EXPECT_FALSE(IsChannelSetFile("/home/tech/rec.osd"));
  EXPECT_FALSE(IsChannelSetFile("/home/tech/data.old/set.osc"));  // the first full stop decides
  EXPECT_FALSE(IsChannelSetFile("/home/tech/set"));
}

TEST(RecorderRules, CaptionAndPanels) {
  EXPECT_EQ(MainCaption("/x/y/g16a.osd"), "Korvid (korvid.example.org) (g16a.osd)");
  EXPECT_EQ(FrequencyPanelText(200000, 1), "200000  Гц");
  EXPECT_EQ(FrequencyPanelText(50, 9990), "0.0  Гц");
  EXPECT_EQ(FrequencyPanelText(500, 4), "125.0  Гц");
  EXPECT_EQ(LengthPanelText(2.5), "2.50 сек");
}

TEST(RecorderRules, ZoomHistoryKeepsFive) {
  ZoomHistory history;
  EXPECT_FALSE(history.Pop());
  for (int i = 1; i <= 6; ++i) history.Push(std::to_string(i) + " ms", i * 100);
  EXPECT_EQ(history.Count(), 5u);
  EXPECT_EQ(history.Entries().front().screenText, "2 ms");
  auto last = history.Pop();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->screenText, "6 ms");
  EXPECT_EQ(last->position, 600);
}

TEST(RecorderRules, VoltmeterRunsAtZeroSuspensions) {
  VoltmeterSuspension meter;
  meter.Suspend();
  meter.Suspend();
  EXPECT_FALSE(meter.Resume(false));
  EXPECT_FALSE(meter.Resume(true));  // capturing: nothing changes
  EXPECT_EQ(meter.Count(), 1);
  EXPECT_TRUE(meter.Resume(false));
  EXPECT_TRUE(meter.Resume(false));  // never below zero
  EXPECT_EQ(meter.Count(), 0);
}
