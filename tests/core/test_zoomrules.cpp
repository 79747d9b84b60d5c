// The zoom window's numbers: the span and step it opens with and the step
// a new span asks for.
#include <gtest/gtest.h>

#include "view/zoomrules.h"

TEST(ZoomRules, A110PixelRectangleOnAOneSecondScreenOpens100msWithA9msStep) {
  // 110 of 1100 plot pixels of a 1000 ms screen.
  const int32_t rlen = 1000 * 110 / 1100;
  EXPECT_EQ(rlen, 100);
  EXPECT_EQ(zoomTickOfSpan(rlen), 9);
}

TEST(ZoomRules, ANewSpanKeepsAStepThatGivesFiveToTwentyDivisions) {
  struct Case {
    int32_t span, tick;
    std::optional<int32_t> newTick;
  } cases[] = {
      {50, 5, std::nullopt},  // 10 divisions
      {500, 5, 50},           // 100 divisions: a tenth of the span
      {100, 20, std::nullopt},  // exactly 5
      {100, 5, std::nullopt},   // exactly 20
      {100, 21, 10},            // fewer than 5
      {5, 5, 1},                // a tenth below 1 ms is 1 ms
      {50, 0, 5},               // no step to keep
  };
  for (const Case& c : cases) EXPECT_EQ(zoomTickForSpan(c.span, c.tick), c.newTick) << c.span << "/" << c.tick;
}

TEST(ZoomRules, WholeNumbersOnly) {
  EXPECT_EQ(parseWholeNumber(" 250 "), 250);
  EXPECT_EQ(parseWholeNumber("-5"), -5);
  for (const char* bad : {"", "  ", "2.5", "12a", "abc", "99999999999"})
    EXPECT_EQ(parseWholeNumber(bad), std::nullopt) << bad;
}
