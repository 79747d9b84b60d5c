// The channel list and its records: values, pixel lookup, layout, filter.
#include <gtest/gtest.h>

#include "view/oscmodel.h"

namespace {

// A model with channels added as the live modes add them.
void addChannels(OscModel& model, std::initializer_list<int> ids, int32_t maxValue = 320) {
  // Each id becomes a channel named "ch" plus the id, running from 0 to maxValue, with range code
  // 0 and an empty comment. A repeated id is added again as a second channel, which the lookup
  // checks rely on.
  for (int id : ids) model.addChannel(id, "ch" + std::to_string(id), 0, maxValue, 0, 9, "");
}

}  // namespace

TEST(ChannelValues, RawBytesBecomeValuesTopDown) {
  OscModel model;
  addChannels(model, {1});
  // Raw 0 is the top of the range and 255 the bottom, and limits are in hundredths of the shown
  // value. A maximum of 320 prints as 3.20, and valueOf maps 0 and 255 to 15.0 and -15.0 for
  // limits of ±1500.
  EXPECT_EQ(model.valueTextOf(0, 0), "3.20");
  EXPECT_EQ(model.valueTextOf(0, 255), "0.00");
  EXPECT_DOUBLE_EQ(double(OscModel::valueOf(255, -1500, 1500)), -15.0);
  EXPECT_DOUBLE_EQ(double(OscModel::valueOf(0, -1500, 1500)), 15.0);
  // setInverted and isInverted take the channel id (1), while valueTextOf takes the position (0).
  // Inverting swaps the ends, so raw 0 now reads the minimum, 0.00.
  model.setInverted(1, true);
  EXPECT_EQ(model.valueTextOf(0, 0), "0.00");
  EXPECT_TRUE(model.isInverted(1));
  // A position past the list gives empty text rather than a value.
  EXPECT_EQ(model.valueTextOf(5, 0), "");
}

TEST(ChannelValues, YLookupScalesRawToPixels) {
  TChannelRecord ch;
  ch.TraceHeight = 100;
  // The table is built only on request: after Inverted changes it has to be rebuilt, as the second
  // call does.
  ch.rebuildYLookup();
  EXPECT_EQ(ch.YLookup[0], 100);
  EXPECT_EQ(ch.YLookup[255], 0);
  // The expected 49 matches (255 - 128) * 100 / 255 = 49.8 cut down to a whole pixel; once
  // inverted, 128 * 100 / 255 = 50.2 gives 50.
  EXPECT_EQ(ch.YLookup[128], 49);
  ch.Inverted = 1;
  ch.rebuildYLookup();
  EXPECT_EQ(ch.YLookup[128], 50);
  EXPECT_EQ(ch.YLookup[0], 0);
}

TEST(ChannelList, LookupsByIdAndPosition) {
  OscModel model;
  EXPECT_EQ(model.idList(), "");
  // Id 2 appears twice, at positions 1 and 3.
  addChannels(model, {1, 2, 3, 2});
  EXPECT_EQ(model.idList(), "1,2,3,2");
  // channelById finds the first of the duplicates, position 1, whereas positionOfId below answers
  // with the last.
  EXPECT_EQ(model.channelById(2), model.channelAt(1));
  // Positions run 0..3 here, so 4 is past the end and gives nullptr.
  EXPECT_EQ(model.channelAt(4), nullptr);
  // Nothing is shown yet: position and id lookups answer -1.
  EXPECT_EQ(model.positionOfId(2), -1);
  EXPECT_EQ(model.idAt(0), -1);
  // resetForLoad empties the list, so the same four channels are added again; from here on the
  // position and id lookups answer.
  model.resetForLoad(kStreamRecording);  // live data shown
  addChannels(model, {1, 2, 3, 2});
  EXPECT_EQ(model.positionOfId(2), 3);  // the last match
  EXPECT_EQ(model.positionOfId(7), -1);
  // idAt reads the id at a position; 9 lies past the four channels and gives -1.
  EXPECT_EQ(model.idAt(2), 3);
  EXPECT_EQ(model.idAt(9), -1);

  std::string name = "unchanged";
  // An unknown id returns false and leaves the output string as it was.
  EXPECT_FALSE(model.nameOfId(7, name));
  EXPECT_EQ(name, "unchanged");
  model.renameId(2, "Форсунка");
  ASSERT_TRUE(model.nameOfId(2, name));
  EXPECT_EQ(name, "Форсунка");
  EXPECT_EQ(model.Channels[3].name, "Форсунка");  // every match renamed

  // The threshold goes to every channel carrying id 2, at positions 1 and 3; filterOf reads it
  // back by id.
  model.setFilter(2, 20);
  EXPECT_EQ(model.channelAt(1)->FilterThreshold, 20);
  EXPECT_EQ(model.channelAt(3)->FilterThreshold, 20);
  EXPECT_EQ(model.filterOf(2), 20);
  // The argument is a position: removing position 3 drops the second id 2 and leaves "1,2,3",
  // whereas removing id 3 would have left "1,2,2". storedChannelCount follows the list.
  model.deleteChannel(3);
  EXPECT_EQ(model.idList(), "1,2,3");
  EXPECT_EQ(model.storedChannelCount, 3);
}

TEST(ChannelList, AddChannelDefaultsAndColours) {
  OscModel model;
  addChannels(model, {3}, 1500);
  model.addChannel(9, "rpm", -1000, 9000, 0, 9, "");
  model.addChannel(12, "duty", 0, 10000, 0, 9, "");
  const TChannelRecord& three = *model.channelAt(0);
  // Channel 3 gets five divisions, filter width 4, units В with two decimals, and a scale of a
  // fifth of its span in shown units: (1500 - 0) / 100 / 5 = 3.
  EXPECT_EQ(three.Color, clRed);
  EXPECT_DOUBLE_EQ(three.Scale, 3);  // a fifth of 15 V
  EXPECT_EQ(three.Divisions, 5);
  EXPECT_EQ(three.FilterWidth, 4);
  EXPECT_EQ(three.UnitsRec->Units, "В");
  EXPECT_EQ(three.UnitsRec->ValueFormat, "0.00");
  // The rpm span crosses zero: (9000 - -1000) / 100 / 5 = 20.
  EXPECT_DOUBLE_EQ(model.channelAt(1)->Scale, 20);
  // Function channels take the palette entry of their position.
  EXPECT_EQ(model.channelAt(1)->Color, model.Palette[2]);
  EXPECT_EQ(model.channelAt(2)->Color, model.Palette[3]);
  // All three channels count as stored, the function channels included.
  EXPECT_EQ(model.storedChannelCount, 3);

  OscModel pickup;
  // The scale comes from the whole span of 300 hundredths, so symmetric limits still give (150 -
  // -150) / 100 / 5 = 0.6.
  pickup.addChannel(4, "pickup", -150, 150, 2, 9, "");
  EXPECT_DOUBLE_EQ(pickup.channelAt(0)->Scale, 0.6);  // a fifth of 3 V, not 0
}

TEST(ChannelList, ResetChannelsGivesRateAndUniformHeights) {
  OscModel model;
  // With no channels the rate comes back 0.
  EXPECT_EQ(model.resetChannels(400000), 0);
  addChannels(model, {5, 2});
  model.OffsetA[0] = 7;
  // The total rate is shared by the channels: 400000 over two is 200000 each, which freq() then
  // reports. OffsetA is cleared as well.
  EXPECT_EQ(model.resetChannels(400000), 200000);
  EXPECT_EQ(model.freq(), 200000);
  EXPECT_EQ(model.OffsetA[0], 0);
  EXPECT_EQ(model.channelAt(0)->Color, clLime);  // by position, not id
  EXPECT_EQ(model.channelAt(1)->Color, clYellow);
  // After the reset, position 1 has a trace height of 50 and its lookup matches it: raw 0 maps to
  // 50.
  EXPECT_EQ(model.channelAt(1)->TraceHeight, 50);
  EXPECT_EQ(model.channelAt(1)->YLookup[0], 50);
}

TEST(ChannelLayout, BaseYStacksVisibleBandsOnly) {
  OscModel model;
  addChannels(model, {1, 2, 3});
  for (int id : {1, 2, 3}) model.channelById(id)->BandHeight = 40;
  model.computeBaseY();
  // Bands stack from a top of 10 with a gap of 5 between them, giving base lines of 50, 95 and 140
  // here.
  EXPECT_EQ(model.BaseY[0], 10 + 40);
  EXPECT_EQ(model.BaseY[1], 10 + 40 + 5 + 40);
  EXPECT_EQ(model.BaseY[2], 10 + 3 * 40 + 2 * 5);

  // setVisibleIds takes ids, so channel 2 at position 1 drops out of the layout.
  model.setVisibleIds({1, 3});
  // OffsetB is indexed by position and moves only that channel's base line.
  model.OffsetB[2] = 3;
  model.computeBaseY();
  EXPECT_EQ(model.BaseY[0], 50);
  EXPECT_EQ(model.BaseY[1], 95);  // not laid out: keeps its old base line
  // Channel 3 follows channel 1 directly (50 + 5 + 40 = 95) and then adds its OffsetB of 3.
  EXPECT_EQ(model.BaseY[2], 50 + 5 + 40 + 3);
  EXPECT_FALSE(model.isVisible(2));

  // Overlay: all bands share the first one, whose bottom is every base line.
  model.OverlayMode = true;
  // The top margin of 10 is counted from LayoutTop: 20 + 10 + 40 = 70 for the shared band, plus
  // each channel's own OffsetB.
  model.LayoutTop = 20;
  model.computeBaseY();
  EXPECT_EQ(model.BaseY[0], 30 + 40);
  EXPECT_EQ(model.BaseY[2], 30 + 40 + 3);
}

TEST(ChannelLayout, TraceHeightChangesRebuildLookupAndLayout) {
  OscModel model;
  addChannels(model, {1, 2});
  int redraws = 0;
  // onRedraw counts the redraws that actually reach the view.
  model.onRedraw = [&] { ++redraws; };
  model.setBandHeight(1, 80);
  // Together the two setters give one redraw, and the lookup follows the new trace height: raw 0
  // maps to 80.
  model.setTraceHeight(1, 80);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(model.channelById(1)->YLookup[0], 80);
  // 10 + 80 + 5 = 95 is the first band of 80 plus the gap, with nothing added for channel 2's
  // empty band.
  EXPECT_EQ(model.BaseY[1], 10 + 80 + 5);  // channel 2 has band height 0
  model.setTraceHeightAndRedraw(2, 30);
  EXPECT_EQ(redraws, 2);

  // Suspensions nest: two suspends need two resumes before anything redraws, and changes made in
  // the meantime trigger nothing.
  model.suspendRedraw();
  model.suspendRedraw();
  model.setBandHeight(1, 60);
  model.setVisibleIds({1});
  model.resumeRedraw();
  model.redraw();
  // One resume out of two leaves redraws suspended, so the explicit redraw() is swallowed.
  EXPECT_EQ(redraws, 2);
  model.resumeRedraw();
  model.resumeRedraw();  // never below zero
  model.redraw();
  // Resuming to zero does not redraw by itself; the count reaches 3 only through redraw().
  EXPECT_EQ(redraws, 3);
}

TEST(SpikeFilter, ReplacesShortExcursionsOnly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> samples;
    uint8_t threshold;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"one-sample spike", {100, 100, 200, 100, 100, 100, 100}, 20, {100, 100, 100, 100, 100, 100, 100}},
      {"three-sample burst inside four frames",
       {50, 90, 95, 90, 50, 50, 50, 50},
       20,
       {50, 50, 50, 50, 50, 50, 50, 50}},
      {"step that stays", {100, 100, 100, 200, 200, 200, 200, 200}, 20, {100, 100, 100, 200, 200, 200, 200, 200}},
      {"spike below threshold", {100, 100, 110, 100, 100, 100}, 20, {100, 100, 110, 100, 100, 100}},
      {"threshold 0 is off", {100, 100, 200, 100, 100, 100}, 0, {100, 100, 200, 100, 100, 100}},
      {"spike in the last frame has no closing frame", {100, 100, 100, 100, 100, 100, 200}, 20,
       {100, 100, 100, 100, 100, 100, 200}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = c.samples;
    // The block has one channel per frame and one filter entry, {channel 0, threshold, 4}. As the
    // cases show, a jump such as 100 to 200 at threshold 20 is put back to the level before it
    // when the level returns within four frames. A jump of 10, a level that stays, and a spike
    // with no frame after it are all left as they were.
    applySpikeFilter(block.data(), int64_t(block.size()), 1, {{0, c.threshold, 4}});
    EXPECT_EQ(block, c.expected) << c.what;
  }
}

TEST(SpikeFilter, WorksPerChannelInInterleavedFrames) {
  // Two channels; only the second is filtered.
  std::vector<uint8_t> block = {10, 100, 200, 100, 10, 250, 10, 100, 10, 100, 10, 100};
  // Frames are two bytes, channel 0 then channel 1, and only channel 1 is filtered. Its 250 in
  // frame 2 becomes 100, while channel 0's lone 200 in frame 1 stays.
  applySpikeFilter(block.data(), int64_t(block.size()), 2, {{1, 30, 4}});
  EXPECT_EQ(block, (std::vector<uint8_t>{10, 100, 200, 100, 10, 100, 10, 100, 10, 100, 10, 100}));
}

TEST(ChannelList, RecordingDuration) {
  OscModel model;
  model.filelen = 25000;
  model.setLiveRate(10000);
  // 25000 frames at 10000 per second last 2.5 s.
  EXPECT_DOUBLE_EQ(double(model.recordingDuration()), 2.5);
  model.setLiveRate(0);
  // A rate of 0 gives a duration of 0 instead of dividing by zero.
  EXPECT_EQ(double(model.recordingDuration()), 0);
}
