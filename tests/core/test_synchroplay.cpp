// Synchronised playback's search and the steps of the playback speed.
#include <gtest/gtest.h>

#include "tests/support/typedrecording.h"
#include "tools/synchroplay.h"

namespace {

// A square wave: `period` frames, low code 40 for the first half, 200 for
// the second.
std::vector<uint8_t> square(size_t frames, int period) { return squareWave(frames, period / 2, period / 2, 40, 200); }

SampleReader readerOf(const std::vector<uint8_t>& samples) {
  return [&samples](uint32_t frame) { return frame < samples.size() ? samples[frame] : uint8_t(0); };
}

}  // namespace

// With the level between the wave's two codes every edge crosses it, and
// only every second one is shown: the one of the chosen direction. Interval
// is the time since the crossing just before, of either direction.
TEST(SynchroSearch, EverySecondCrossingOfASquareWave) {
  const std::vector<uint8_t> wave = square(2000, 100);
  for (const bool fallingCode : {false, true}) {
    SynchroSearch search;
    search.freq = 10000;
    search.voltageRises = fallingCode;
    std::vector<uint32_t> shown;
    bool found = search.start(0, 1999, 0, 120, readerOf(wave));
    while (found) {
      shown.push_back(search.PlayPos);
      EXPECT_EQ(search.Interval, 500) << search.PlayPos;  // 50 frames at 10000 per second, in 10 us
      found = search.findNext(readerOf(wave));
    }
    ASSERT_EQ(shown.size(), 20u - (fallingCode ? 1 : 0)) << fallingCode;
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i], fallingCode ? 100 * (i + 1) : 50 + 100 * i) << fallingCode << " " << i;
  }
}

TEST(SynchroSearch, StartsFromEitherEndAndStopsAtTheLast) {
  const std::vector<uint8_t> wave = square(1000, 100);
  SynchroSearch search;
  search.freq = 10000;
  ASSERT_TRUE(search.start(620, 300, 0, 120, readerOf(wave)));
  EXPECT_EQ(search.PlayPos, 350u);
  EXPECT_EQ(search.PlayEnd, 620u);
  EXPECT_EQ(search.Interval, 500);  // from the start of the search
  while (search.findNext(readerOf(wave))) EXPECT_LE(search.PlayPos, 620u);
  EXPECT_EQ(search.PlayPos, 600u);  // the last crossing seen, of the other direction
  // A level the line never crosses finds nothing.
  EXPECT_FALSE(search.start(0, 999, 0, 220, readerOf(wave)));
}

// A level equal to one of the line's codes: that code is on neither side, so
// a crossing needs the other code.
TEST(SynchroSearch, ASampleOnTheLevelIsNoCrossing) {
  const std::vector<uint8_t> line = {40, 120, 120, 40, 120, 200, 200, 120, 40};
  SynchroSearch search;
  search.freq = 10000;
  ASSERT_TRUE(search.start(0, 8, 0, 120, readerOf(line)));
  EXPECT_EQ(search.PlayPos, 5u);
  search.voltageRises = true;
  ASSERT_TRUE(search.findNext(readerOf(line)));
  EXPECT_EQ(search.PlayPos, 8u);
}

// With a crossing every tenth of a screen and the search going on half a
// screen after each one shown, about every fifth crossing is shown: the
// first one at least half a screen after the last shown.
TEST(SynchroSearch, OffsetShowsAboutEveryFifthCrossing) {
  const int32_t halfScreen = halfScreenFor(100, 10000, 0);  // 1000 frames on the screen
  ASSERT_EQ(halfScreen, 500);
  const std::vector<uint8_t> wave = square(20000, 100);  // a wanted crossing every 100 frames
  SynchroSearch search;
  search.freq = 10000;
  std::vector<uint32_t> shown;
  bool found = search.start(0, 19999, 0, 120, readerOf(wave));
  while (found) {
    shown.push_back(search.PlayPos);
    found = search.start(search.PlayPos + halfScreen, search.PlayEnd, 0, 120, readerOf(wave));
  }
  ASSERT_GT(shown.size(), 30u);
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GT(shown[i] - shown[i - 1], uint32_t(halfScreen)) << i;
    EXPECT_LE(shown[i] - shown[i - 1], uint32_t(halfScreen) + 100) << i;
  }
}

TEST(SynchroPlay, TheCrossingStandsInTheMiddleOrLeftByTheOffset) {
  EXPECT_EQ(halfScreenFor(1000, 44100, 123), 22050);
  EXPECT_EQ(shownPosition(5000, 1000, 0), 4000);
  EXPECT_EQ(shownPosition(5000, 1000, 1000), 5000);  // at the left edge
  EXPECT_FALSE(shownPosition(1000, 1000, 0));       // within the first half screen
}

// However long a speed button is held, an interval that starts at a
// multiple of 10 ms stays between 10 and 510 ms.
TEST(SynchroPlay, PlaybackIntervalStaysBetween10And510) {
  for (const int start : {10, 40, 250, 500, 510}) {
    int interval = start;
    for (int i = 0; i < 100; ++i) {
      interval = steppedPlaybackInterval(interval, -kPlaybackSpeedStepMs);
      EXPECT_GE(interval, 10);
    }
    EXPECT_EQ(interval, 10);
    for (int i = 0; i < 100; ++i) {
      interval = steppedPlaybackInterval(interval, +kPlaybackSpeedStepMs);
      EXPECT_LE(interval, 510);
    }
    EXPECT_EQ(interval, 510);
  }
}

TEST(SynchroPlay, RecorderPlaybackStepsBySamplesPerPixel) {
  EXPECT_EQ(fasterPlaybackStep(5, 40), 45);
  EXPECT_EQ(slowerPlaybackStep(85, 40), 45);
  EXPECT_EQ(slowerPlaybackStep(45, 40), 40);  // never below a pixel's samples
  EXPECT_EQ(slowerPlaybackStep(5, 40), 40);
  EXPECT_EQ(slowerPlaybackStep(5, 1), 5);     // at 5 or less it stays
  EXPECT_EQ(slowerPlaybackStep(6, 1), 5);
}
