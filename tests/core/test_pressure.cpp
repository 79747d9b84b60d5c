// Cylinder pressure analysis: TDC from the peaks of the pressure trace, the
// screen of one cycle, the speed and the crank angles of the overlay; and
// the synthesiser's pressure trace read back against its truth.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/shownrecording.h"
#include "tests/support/synthrecording.h"
#include "tests/support/typedrecording.h"
#include "tools/pressurecycle.h"
#include "tools/viewmarkers.h"
#include "view/drawpass.h"

namespace {

constexpr uint8_t kBase = 200;  // low pressure reads as high codes
constexpr uint8_t kPeak = 60;

// A pressure trace at 100000 frames per second: flat, with square peaks of
// the given widths (frames) starting at the given frames.
std::vector<uint8_t> peaks(size_t frames, std::initializer_list<std::pair<size_t, size_t>> at) {
  std::vector<uint8_t> samples(frames, kBase);
  for (auto [start, width] : at) std::fill(samples.begin() + long(start), samples.begin() + long(start + width), kPeak);
  return samples;
}

}  // namespace

// A peak must stay above the level for longer than 0.5 ms (50 intervals of
// 10 us): at 100000 frames per second, 50 frames are not enough, 51 are.
TEST(PressureTdc, PeaksOfHalfAMillisecondOrLessAreNotTdc) {
  TempDir dir;
  const std::vector<uint8_t> trace = peaks(5000, {{500, 40}, {1500, 50}, {2500, 51}, {4000, 200}});
  writeTypedRecording(dir.file("p.osd"), {{1, kPressureSensorType, trace}}, 100000, 1000);
  OscModel view;
  view.readRecording(dir.file("p.osd"), kShowRecording);
  PressureCycle cycle;
  cycle.cycleEnd = 7;  // the old end becomes the new start
  ASSERT_TRUE(findNextTdc(view, 0, 100, cycle));
  EXPECT_EQ(cycle.cycleStart, 7u);
  EXPECT_EQ(cycle.cycleEnd, (2500u + 2551u) / 2);
  EXPECT_EQ(cycle.searchStart, 2551u);
  ASSERT_TRUE(findNextTdc(view, 0, 100, cycle));
  EXPECT_EQ(cycle.cycleStart, 2525u);
  EXPECT_EQ(cycle.cycleEnd, 4100u);
  EXPECT_FALSE(findNextTdc(view, 0, 100, cycle));  // no peak after the last
}

// The stretch between two crossings counts only when its middle lies above
// the level: the valley between two peaks is no TDC.
TEST(PressureTdc, TheMiddleMustBeAboveTheLevel) {
  const std::vector<int32_t> pairs = {100, 0, 300, 200, 900, 600, 1000, 100};
  auto sample = [](uint32_t frame) -> uint8_t { return frame > 300 && frame < 900 ? 250 : 10; };
  const auto peak = peakOfCrossings(pairs, 3, 128, sample);
  ASSERT_TRUE(peak);
  EXPECT_EQ(peak->c1, 100u);
  EXPECT_EQ(peak->c2, 300u);
  EXPECT_FALSE(peakOfCrossings(pairs, 3, 128, [](uint32_t) -> uint8_t { return 250; }));
  EXPECT_FALSE(peakOfCrossings({100, 0}, 1, 128, sample));  // no crossing after the first
}

TEST(PressureTdc, SyncLevelSitsTenCodesBelowTheHighestPressure) {
  EXPECT_EQ(syncLevelFor(60, 150), 70);
  EXPECT_EQ(syncLevelFor(244, 150), 254);
  EXPECT_EQ(syncLevelFor(245, 150), 150);  // a trace at the bottom keeps the level
}

TEST(PressureScreen, OneCycleAndTwoFifthsOnTheScreen) {
  PressureCycle cycle;
  cycle.cycleStart = 50000;
  cycle.cycleEnd = 70000;
  // 20000 frames at 10000 per second: 2800 ms, from 4000 frames before TDC.
  const CycleScreen screen = screenForCycle(cycle, 10000);
  EXPECT_EQ(screen.screenLengthMS, 2800);
  EXPECT_EQ(screen.position, 46000);
  ASSERT_TRUE(cycleRpm(20000, 10000));
  EXPECT_EQ(rpmText(*cycleRpm(20000, 10000)), "60 об/мин");
  EXPECT_EQ(rpmText(*cycleRpm(15000, 100000)), "800 об/мин");
  EXPECT_FALSE(cycleRpm(0, 10000));
  cycle.cycleStart = 3000;  // less than the lead before the first TDC
  cycle.cycleEnd = 23000;
  EXPECT_EQ(screenForCycle(cycle, 10000).position, 0);

  // The visible screen as a cycle: a tenth of it in from either end.
  const PressureCycle shown = screenAsCycle(1000, 10000, 2000);
  EXPECT_EQ(shown.cycleStart, 3000u);
  EXPECT_EQ(shown.cycleEnd, 19000u);
}

TEST(PressureOverlay, StrokesAnglesAndSpeed) {
  const auto layout = layOutStrokes(100, 900, 20000, 10000);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->x, (std::array<int32_t, 5>{100, 300, 500, 700, 900}));
  EXPECT_EQ(layout->angles[4], "720°");
  EXPECT_EQ(layout->deadCentres[1], "HMT");
  EXPECT_EQ(layout->deadCentres[2], "BMT");
  EXPECT_EQ(layout->strokes[0], "РАБОЧИЙ");
  EXPECT_EQ(layout->strokes[3], "СЖАТИЕ");
  EXPECT_EQ(layout->speed, "60 об/мин");
  // Marks moved by the user lay the strokes out anew.
  EXPECT_EQ(layOutStrokes(200, 601, 20000, 10000)->x, (std::array<int32_t, 5>{200, 300, 400, 501, 601}));
  EXPECT_FALSE(layOutStrokes(-1, 900, 20000, 10000));
  EXPECT_FALSE(layOutStrokes(500, 500, 20000, 10000));  // equal marks: no angles
  EXPECT_FALSE(layOutStrokes(600, 500, 20000, 10000));

  EXPECT_EQ(crankAngleText(300, 100, 900, 0), "180°");
  EXPECT_EQ(crankAngleText(90, 100, 900, 0), "-9°");
  EXPECT_EQ(crankAngleText(300, 100, 900, 10), "180° (189°)");
  EXPECT_EQ(crankAngle(105, 100, 900), 4);  // 4.5 rounds to the even 4
}

TEST(ViewMarkers, XOfFrameFollowsTheColumnMapping) {
  PassGeometry g;
  g.plotLeft = 60;
  g.plotWidth = 1000;
  g.screenLengthMS = 1000;
  g.rate = 10000;
  EXPECT_EQ(xOfFrame(g, 5000, 5000), 60);
  EXPECT_EQ(xOfFrame(g, 5000, 10000), 560);
  EXPECT_EQ(xOfFrame(g, 5000, 4000), -40);  // before the screen: left of the plot
  g.rate = 0;
  EXPECT_EQ(xOfFrame(g, 5000, 10000), 60);
}

// The synthesiser's cylinder pressure: each TDC found lies within three
// crank degrees of the truth's TDC, and each cycle's speed within 2 % of the
// truth's mean speed, through idle and the rev-up.
TEST(PressureTdc, SynthesisedPressureGivesTheTruthsTdcAndSpeed) {
  SynthesisedRecording rec("sensors", 4.0);
  const sim::Truth& truth = rec.truth;
  OscModel& view = rec.view;
  const int channel = view.positionOfId(3);
  ASSERT_EQ(view.channelAt(channel)->TypeCode, kPressureSensorType);

  // The level as the automatic search sets it: ten codes below the highest
  // pressure of the first screen (one second).
  uint8_t smallest = 255;
  for (uint32_t f = 0; f < uint32_t(view.freq()); ++f) smallest = std::min(smallest, view.rawSample(f, channel));
  const uint8_t level = syncLevelFor(smallest, 150);
  PressureCycle cycle;
  cycle.searchStart = kTdcSearchOffset;
  int found = 0;
  while (findNextTdc(view, channel, level, cycle)) {
    ++found;
    auto nearest = std::min_element(truth.cycles.begin(), truth.cycles.end(), [&](const auto& a, const auto& b) {
      return std::llabs(a.frame - int64_t(cycle.cycleEnd)) < std::llabs(b.frame - int64_t(cycle.cycleEnd));
    });
    const double degPerFrame = nearest->rpm * 6 / view.freq();
    EXPECT_NEAR((double(cycle.cycleEnd) - double(nearest->frame)) * degPerFrame, 0, 3) << "TDC " << found;
    if (found < 2 || nearest == truth.cycles.begin()) continue;
    const double rpm = *cycleRpm(int64_t(cycle.cycleEnd) - cycle.cycleStart, view.freq());
    EXPECT_NEAR(rpm, (nearest - 1)->rpm, 0.02 * (nearest - 1)->rpm) << "cycle ending at " << cycle.cycleEnd;
  }
  EXPECT_GE(found, int(truth.cycles.size()) - 2);
}
