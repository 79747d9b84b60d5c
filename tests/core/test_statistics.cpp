// The statistics table from the draw pass's per-column extremes.
#include <gtest/gtest.h>

#include "functions/functionlist.h"
#include "tests/support/headlessview.h"
#include "tests/support/shownrecording.h"
#include "tools/statistics.h"
#include "view/drawpass.h"

namespace {

// 1000 frames at 10000 per second, a screen of 100 ms over 100 columns:
// ten frames to a column.
struct DrawnScreen {
  explicit DrawnScreen(const std::vector<std::vector<uint8_t>>& channels) : rec(channels, 10000, 400) {
    geometry = PassGeometry{kPlotLeft, 100, 100, 10000, 0};
    pass.run(rec.view, geometry, 0, recordingFramesFrom(rec.view, 0));
  }
  std::vector<ChannelExtremes> table(int32_t fromX, int32_t toX) const {
    return channelStatistics(rec.view, pass, fromX, toX);
  }
  static constexpr int32_t kPlotLeft = 60;
  ShownRecording rec;
  PassGeometry geometry;
  DrawPass pass;
};

}  // namespace

TEST(Statistics, LowestAndHighestValuePerChannel) {
  std::vector<uint8_t> ramp(1000), flat(1000, 100);
  for (size_t f = 0; f < ramp.size(); ++f) ramp[f] = uint8_t(50 + f / 10);  // 50 .. 149, a code per column
  DrawnScreen screen({ramp, flat});
  const OscModel& view = screen.rec.view;
  const auto table = screen.table(60, 160);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].id, 1);
  // The largest code is the lowest voltage.
  EXPECT_EQ(table[0].minText, view.valueTextOf(0, 149));
  EXPECT_EQ(table[0].maxText, view.valueTextOf(0, 50));
  EXPECT_NE(table[0].minText, table[0].maxText);
  // A flat trace shows the same text in both rows.
  EXPECT_EQ(table[1].minText, view.valueTextOf(1, 100));
  EXPECT_EQ(table[1].maxText, table[1].minText);

  // Between markers at x 70 and 80 (either order): plot columns 10..20, which
  // hold frames 95..204 (a column's frames are those nearest to it), codes 59..70.
  for (auto [a, b] : {std::pair{70, 80}, std::pair{80, 70}}) {
    const auto [from, to] = statisticsStretch(true, a, b, 10, 50, 170);
    const auto between = screen.table(from, to);
    EXPECT_EQ(between[0].maxText, view.valueTextOf(0, 59));
    EXPECT_EQ(between[0].minText, view.valueTextOf(0, 70));
  }
}

// Without the base markers the table covers the visible plot exactly: the
// first column and the one at its right edge count, the frames after the
// screen do not.
TEST(Statistics, HiddenMarkersCoverExactlyThePlot) {
  std::vector<uint8_t> samples(1500, 128);
  samples[0] = 20;      // column 60, the first of the plot
  samples[999] = 230;   // column 160, the right edge
  samples[1200] = 250;  // after the screen
  DrawnScreen screen({samples});
  const auto [from, to] = statisticsStretch(false, 0, 0, 10, 50, 10 + 50 + 100 + 10);
  EXPECT_EQ(from, 60);
  EXPECT_EQ(to, 160);
  const auto table = screen.table(from, to);
  EXPECT_EQ(table[0].maxText, screen.rec.view.valueTextOf(0, 20));
  EXPECT_EQ(table[0].minText, screen.rec.view.valueTextOf(0, 230));
  // Columns the pass did not reach hold nothing of this screen.
  EXPECT_EQ(screen.table(150, 400)[0].minText, screen.rec.view.valueTextOf(0, 230));
  EXPECT_TRUE(screen.table(300, 400)[0].minText.empty());
}

// A channel shown inverted reads its codes the other way round: the rows
// still hold the lower and the higher value.
TEST(Statistics, InvertedChannelKeepsMinBelowMax) {
  std::vector<uint8_t> ramp(1000);
  for (size_t f = 0; f < ramp.size(); ++f) ramp[f] = uint8_t(50 + f / 10);
  DrawnScreen screen({ramp});
  screen.rec.view.setInverted(1, true);
  const auto table = screen.table(60, 160);
  EXPECT_EQ(table[0].minText, screen.rec.view.valueTextOf(0, 50));
  EXPECT_EQ(table[0].maxText, screen.rec.view.valueTextOf(0, 149));
  EXPECT_LT(std::stod(table[0].minText), std::stod(table[0].maxText));
}

// A channel a function computes keeps values, not codes: its extremes are
// the function's readings (a frequency that doubles half way through).
TEST(Statistics, AFunctionChannelShowsItsReadings) {
  std::vector<uint8_t> square(20000);
  for (size_t f = 0; f < square.size(); ++f)
    square[f] = (f < 10000 ? f % 200 < 100 : f % 100 < 50) ? 100 : 250;  // 50 Hz, then 100 Hz
  TempDir dir;
  writeRecording(dir.file("f.osd"), {square}, 10000, 1000);
  HeadlessView view;
  view.open(dir.file("f.osd"), 2000);
  const TFunctionList list = makeFunctionList();
  view.model.SelectedId = 1;
  // "Измерение Частоты", on a new channel.
  TChFunction* frequency = applyFunction(view.functions, &list[3], 1);
  ASSERT_TRUE(frequency);
  view.fullPass();
  const int32_t left = view.geometry().plotLeft;
  const auto table = channelStatistics(view.model, view.pass, left + 100, left + 900);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1].id, frequency->OutChannel->Id);
  EXPECT_NEAR(std::stod(table[1].minText), 50, 0.5) << table[1].minText;
  EXPECT_NEAR(std::stod(table[1].maxText), 100, 0.5) << table[1].maxText;

  // On the recorded channel itself: its trace is the function's now.
  view.model.SelectedId = frequency->OutChannel->Id;
  applyFunction(view.functions, nullptr, 0);
  view.model.SelectedId = 1;
  ASSERT_TRUE(applyFunction(view.functions, &list[3], 0));
  view.fullPass();
  const auto own = channelStatistics(view.model, view.pass, left + 100, left + 900);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NEAR(std::stod(own[0].minText), 50, 0.5) << own[0].minText;
  EXPECT_NEAR(std::stod(own[0].maxText), 100, 0.5) << own[0].maxText;
}
