// The oscilloscope's loop: trigger search, screen sizes, where a screen
// starts and how its edge is placed, the rolling strip, alignment, the
// instrument path and the ways the loop stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <cstdio>

#include "acquisition/device.h"
#include "acquisition/livestart.h"
#include "acquisition/oscilloscope.h"
#include "view/oscmodel.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// The view as the loop sees it, keeping what it was shown.
class RecordingDisplay final : public OscDisplay {
 public:
  struct Screen {
    std::vector<uint8_t> bytes;
    int64_t frames;
    double shift;  // frames
  };
  struct Roll {
    std::vector<uint8_t> ring;
    int64_t end, start;
    bool wrapped;
  };

  OscModel model;
  int32_t viewWidthPx = 1070;
  int32_t plotWidthPx = 1000;
  std::vector<Screen> screens;
  std::vector<Roll> rolls;
  int rollResets = 0;

  // `channels` input lines 1.., `rate` frames per second per channel.
  RecordingDisplay(int channels, int32_t rate, int32_t screenMs) {
    model.resetForLoad(kStreamRecording);
    for (int k = 1; k <= channels; ++k) model.addChannel(k, "c", 0, 1500, 1, 9, "");
    model.resetChannels(rate * channels);
    model.ScreenLengthMS = screenMs;
  }
  OscModel& Model() override { return model; }
  void loadRecordingHeader(const std::string& path) override { model.readRecording(path, kHeaderOnly); }
  int32_t viewWidth() const override { return viewWidthPx; }
  int32_t plotWidth() const override { return plotWidthPx; }
  void setScreenLengthMS(int32_t ms) override { model.ScreenLengthMS = ms; }
  void showScreen(const uint8_t* first, int64_t frames, double shift) override {
    const size_t n = size_t(model.channelCount());
    screens.push_back({std::vector<uint8_t>(first, first + size_t(frames) * n), frames, shift});
  }
  void setRoll(bool) override {}
  void resetRoll() override { ++rollResets; }
  void showRoll(const uint8_t* ring, int64_t ringBytes, int64_t end, int64_t start, bool wrapped) override {
    rolls.push_back({std::vector<uint8_t>(ring, ring + ringBytes), end, start, wrapped});
  }
  void autoSize() override {}

  // The plot column (from the plot's left) where a crossing `frames` into
  // the last screen is drawn.
  double columnOf(double frames) const {
    const Screen& s = screens.back();
    return (frames + s.shift) * 1000 * plotWidthPx / (double(model.freq()) * model.ScreenLengthMS);
  }
};

// A replay of `samples` (a recording's sample area, nothing else).
struct Replay {
  TempDir dir;
  TAT89DriverLoader source;
  explicit Replay(const std::vector<uint8_t>& samples) {
    writeBytes(dir.file("samples.bin"), samples);
    EXPECT_TRUE(source.Open(dir.file("samples.bin"), 0));
  }
};

struct Loop {
  RecordingDisplay display;
  std::vector<uint8_t> live = std::vector<uint8_t>(size_t(kLiveBufferBytes));
  Oscilloscope scope{display, live.data(), int64_t(live.size())};
  std::vector<OscScreen> drawn;
  std::vector<bool> indicator;
  Loop(int channels, int32_t rate, int32_t screenMs) : display(channels, rate, screenMs) {
    scope.onScreen = [this](const OscScreen& s) { drawn.push_back(s); };
    scope.onNoTrigger = [this](bool visible) { indicator.push_back(visible); };
  }
  void startReplay(TAT89DriverLoader& source) { scope.start(OscStart{&source, true, 0, 1, nullptr}); }
  // Steps until `screens` screens were drawn (or the loop stopped).
  void runTo(size_t screens, int maxSteps = 1000) {
    for (int i = 0; i < maxSteps && drawn.size() < screens && scope.step() >= 0; ++i) {
    }
  }
  void trigger(uint8_t level, uint8_t edges = kEdgeVoltageRises, bool centre = false) {
    scope.settings.triggered = true;
    scope.settings.level = level;
    scope.settings.edges = edges;
    scope.settings.centre = centre;
  }
};

std::vector<uint8_t> constant(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

}  // namespace

// --- Trigger search ---

TEST(FindTrigger, EdgesAndLevels) {
  struct Case {
    std::vector<uint8_t> samples;
    uint8_t edges;
    uint32_t start, end;
    int found;  // scan, 0 = none
  } cases[] = {
      {{150, 150, 90, 90}, kEdgeVoltageRises, 1, 4, 3},    // code falls through 100: voltage rises
      {{150, 150, 90, 90}, kEdgeVoltageFalls, 1, 4, 0},
      {{50, 100, 101}, kEdgeVoltageFalls, 1, 3, 3},       // code rises through 100
      {{100, 100, 100, 100}, kEdgeVoltageRises, 1, 4, 0},  // equal to both neighbours: never
      {{100, 100, 100, 100}, kEdgeVoltageFalls, 1, 4, 0},
      {{120, 100, 100, 99}, kEdgeVoltageRises, 1, 4, 4},   // a flat run at the level, then the step
      {{80, 100, 100, 101}, kEdgeVoltageFalls, 1, 4, 4},
      {{150, 150, 90, 90}, kEdgeVoltageRises, 4, 1, 3},    // start > end: swapped
      {{150, 90}, kEdgeVoltageRises, 2, 2, 0},             // end = start: nothing to compare
      {{150, 150, 90}, kEdgeVoltageRises, 3, 9, 0},        // past the buffer: not read
      {{150, 150, 150, 90}, kEdgeVoltageRises, 1, 9, 4},
  };
  for (const Case& c : cases) {
    uint32_t result = 0;
    const bool found = FindTrigger(c.samples.data(), int64_t(c.samples.size()), c.start, c.end, 100, 0, c.edges, 1,
                                   result);
    EXPECT_EQ(found ? int(result) : 0, c.found) << "case from " << c.start << " to " << c.end;
  }
}

TEST(FindTrigger, ChannelInsideTheScanAndAnOffset) {
  // One leading byte, then scans of (a, b, c); channel b crosses at scan 3.
  const std::vector<uint8_t> block = {7, 0, 200, 0, 0, 200, 0, 0, 50, 0, 0, 50, 0};
  uint32_t result = 0;
  ASSERT_TRUE(FindTrigger(block.data(), int64_t(block.size()), 1, 4, 100, 1 + 1, kEdgeVoltageRises, 3, result));
  EXPECT_EQ(result, 3u);
  EXPECT_FALSE(FindTrigger(block.data(), int64_t(block.size()), 1, 4, 100, 1 + 0, kEdgeVoltageRises, 3, result));
}

TEST(FindTrigger, WithStrideStopsOneScanEarlier) {
  const std::vector<uint8_t> samples = {150, 150, 90, 90};
  uint32_t result = 0;
  EXPECT_FALSE(FindTriggerWithStride(samples.data(), 4, 1, 3, 100, 0, kEdgeVoltageRises, 1, result));
  EXPECT_TRUE(FindTriggerWithStride(samples.data(), 4, 1, 4, 100, 0, kEdgeVoltageRises, 1, result));
  EXPECT_EQ(result, 3u);
  EXPECT_TRUE(FindTriggerWithStride(samples.data(), 4, 4, 1, 100, 0, kEdgeVoltageRises, 1, result));
}

// --- Screen size ---

TEST(ScreenSize, Figures) {
  EXPECT_EQ(screenBytesDevice(1, 100, 1), 40000);
  EXPECT_EQ(BlockSize(1), 32768);
  EXPECT_EQ(screenBytesDevice(3, 5, 1), 1998);
  EXPECT_EQ(BlockSize(3), 32766);
  EXPECT_EQ(screenBytesDevice(2, 1000, RateDivisor(7)), 0);
  EXPECT_EQ(screenBytesReplay(3, 20, 100000), 6000);
  EXPECT_EQ(screenBytesReplay(1, 1, 500), 0);  // 0.5, ties to even
  EXPECT_EQ(screenBytesReplay(1, 3, 500), 2);  // 1.5
  EXPECT_EQ(screenBytesReplay(8, 2000000000, 2000000000), int64_t(8) * 2000000000 * 2000000);  // no overflow
  EXPECT_EQ(redrawStepFor(600000, 1280), 2344);
}

TEST(ScreenSize, RollsFromOneSecond) {
  for (auto [ms, roll] : {std::pair{999, false}, std::pair{1000, true}, std::pair{5000, true}, std::pair{20, false}}) {
    Loop loop(3, 100000, ms);
    Replay replay(constant(100, 0));
    loop.startReplay(replay.source);
    loop.scope.SizeScreen();
    EXPECT_EQ(loop.scope.rollMode(), roll) << ms;
    EXPECT_EQ(loop.scope.ScreenSamples(), int64_t(3) * ms * 100);
  }
}

TEST(ScreenSize, AScreenLongerThanTheBufferIsShortenedWithAMessage) {
  Loop loop(3, 100000, 20000);  // 6,000,000 bytes
  std::vector<std::string> status;
  loop.scope.onStatus = [&](const std::string& text) { status.push_back(text); };
  Replay replay(constant(100, 0));
  loop.startReplay(replay.source);
  loop.scope.SizeScreen();
  EXPECT_LE(loop.scope.ScreenSamples(), screenCapacity(true));
  EXPECT_GE(loop.display.model.ScreenLengthMS, 13000);
  EXPECT_LT(loop.display.model.ScreenLengthMS, 20000);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("20000"), std::string::npos);
  loop.scope.SizeScreen();  // the view now holds what fits
  EXPECT_EQ(status.size(), 1u);
}

TEST(Levels, ClampedIntoTheRange) {
  EXPECT_EQ(triggerLevelForReplay(0, 1500, 7.5).code, 128);
  EXPECT_EQ(triggerLevelForReplay(0, 1500, 40).code, 0);
  EXPECT_EQ(triggerLevelForReplay(0, 1500, -3).code, 255);
  EXPECT_EQ(triggerLevelForReplay(-500, 500, 0).code, 128);
  RangeDescriptors table;
  table.count = 2;
  table.bottoms = {0, -150};
  table.tops = {1500, 150};
  auto rangeOf = [](int line) { return line == 2 ? 1 : 0; };
  EXPECT_EQ(triggerLevelForDevice(1, 15, rangeOf, table).code, 0);
  EXPECT_EQ(triggerLevelForDevice(2, 15, rangeOf, table).code, 0);  // clamped to 1.5 V
  EXPECT_EQ(triggerLevelForDevice(2, -9, rangeOf, table).code, 255);
  EXPECT_EQ(gridIntervalText(20), "4");
  EXPECT_EQ(gridIntervalText(7), "1.4");
  EXPECT_EQ(gridIntervalText(1), "0.2");
  EXPECT_EQ(gridTicksTime(20), 40);
  EXPECT_EQ(gridTicksTime(7), 14);
  EXPECT_EQ(gridTicksTime(1), 2);
}

// A level outside the channel's range is used at the range's edge, and the
// loop's caller learns that it was.
TEST(Levels, AClampedLevelSaysSo) {
  const TriggerLevelCode inside = triggerLevelForReplay(0, 1500, 7.5);
  EXPECT_FALSE(inside.clamped);
  const TriggerLevelCode above = triggerLevelForReplay(0, 1500, 20);
  EXPECT_TRUE(above.clamped);
  EXPECT_EQ(above.volts, 15);
  EXPECT_EQ(levelOutOfRangeText(20, above), "Уровень 20.00 В вне диапазона канала (0.00…15.00 В): синхронизация по 15.00 В");
  const TriggerLevelCode below = triggerLevelForReplay(0, 1500, -5);
  EXPECT_TRUE(below.clamped);
  EXPECT_EQ(below.code, 255);
  EXPECT_FALSE(triggerLevelForReplay(0, 1500, 0).clamped);  // the edge itself is inside
}

// --- How a replay starts ---

TEST(ReplayStart, OnlyRecordingsOfThisProgramWithChannels) {
  TempDir dir;
  RecBytes old;
  old.u8(1).descriptor(0, 1, "old", 1, 0, 0, 0, "").i32(1000).i32(10).i32(1000).fill(10, 7);
  writeBytes(dir.file("old.osd"), old.bytes);
  writeBytes(dir.file("notes.txt"), std::vector<uint8_t>(200, 'x'));
  RecBytes good;
  good.u8(242).descriptor(240, 3, "a", 1, 0, 1500, 9, "").descriptor(240, 5, "b", 1, 0, 1500, 9, "");
  good.u8(0).i32(1000).i32(100).i32(20000).fill(200, 9);
  writeBytes(dir.file("good.osd"), good.bytes);

  RecordingDisplay display(1, 1000, 20);
  EXPECT_EQ(loadReplayChannels(display, dir.file("old.osd")), kOnlyKorvidRecordings);
  EXPECT_EQ(loadReplayChannels(display, dir.file("notes.txt")), kOnlyKorvidRecordings);
  EXPECT_EQ(loadReplayChannels(display, dir.file("missing.osd")), kOnlyKorvidRecordings);
  EXPECT_EQ(loadReplayChannels(display, dir.file("good.osd")), "");
  EXPECT_EQ(display.model.idList(), "3,5");
  EXPECT_EQ(display.model.freq(), 10000);  // the recording's rate per channel
}

TEST(ReplayStart, ALiveModeFreesOnlyTheSourceItMade) {
  ASSERT_EQ(CurrentSource, nullptr);
  {
    LiveSource own;
    TAT89DriverLoader& made = own.take();
    EXPECT_TRUE(own.owns());
    EXPECT_EQ(CurrentSource, &made);
    own.release(true);
    EXPECT_EQ(CurrentSource, nullptr);
  }
  TAT89DriverLoader connection;
  CurrentSource = &connection;
  {
    LiveSource borrowed;
    EXPECT_EQ(&borrowed.take(), &connection);
    EXPECT_FALSE(borrowed.owns());
    borrowed.release(true);
  }
  EXPECT_EQ(CurrentSource, &connection);
  CurrentSource = nullptr;
  {
    LiveSource dropped;
    dropped.take();
  }
  EXPECT_EQ(CurrentSource, nullptr);  // not left pointing at a freed source
}

// --- Where a triggered screen starts ---

// One channel at 100,000 frames per second, 10 ms per screen: S = 1000
// bytes, C = 500 with centring. The level 100 is crossed (voltage rising)
// at scan `edge`.
std::vector<uint8_t> edgeAt(size_t edge, size_t length = 40000) {
  std::vector<uint8_t> samples(length, 200);
  std::fill(samples.begin() + ptrdiff_t(edge - 1), samples.end(), 50);
  return samples;
}

// An edge without half a screen of history before it would draw a screen
// half empty: the loop waits for one with its whole history.
TEST(TriggeredScreen, CentringTakesOnlyAnEdgeWithAFullHistory) {
  Loop loop(1, 100000, 10);
  std::vector<uint8_t> samples = edgeAt(10);
  std::fill(samples.begin() + 1499, samples.begin() + 1999, 200);  // up again, and down at scan 2000
  Replay replay(samples);
  loop.trigger(100, kEdgeVoltageRises, true);
  loop.startReplay(replay.source);
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  EXPECT_EQ(loop.drawn[0].triggerScan, 2000);
  EXPECT_EQ(loop.drawn[0].shift, 0);
  EXPECT_TRUE(loop.drawn[0].triggered);
  // Half a screen (500 frames) before the sample ahead of the crossing.
  EXPECT_EQ(loop.drawn[0].screenStart, 2000 - 2 - 500);
  const auto& screen = loop.display.screens[0];
  EXPECT_EQ(screen.bytes[500], 200);  // scan 1999
  EXPECT_EQ(screen.bytes[501], 50);   // scan 2000
  // The crossing lies in the plot's middle column; the trace begins at
  // the left edge and reaches the right one.
  EXPECT_NEAR(loop.display.columnOf(500 + crossingFraction(200, 50, 100)), 500, 1e-3);
  EXPECT_LE(loop.display.columnOf(0), 0.5);
  EXPECT_GE(loop.display.columnOf(double(screen.frames - 1)), 999.5);
}

TEST(TriggeredScreen, CentredEdgeWithHistory) {
  Loop loop(1, 100000, 10);
  Replay replay(edgeAt(2000));
  loop.trigger(100, kEdgeVoltageRises, true);
  loop.startReplay(replay.source);
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  EXPECT_EQ(loop.drawn[0].screenStart, 2000 - 2 - 500);
  EXPECT_EQ(loop.drawn[0].shift, 0);
  const auto& frames = loop.display.screens[0].bytes;
  EXPECT_EQ(frames[500], 200);  // scan 1999
  EXPECT_EQ(frames[501], 50);   // scan 2000
  EXPECT_NEAR(loop.display.columnOf(500 + crossingFraction(200, 50, 100)), 500, 1e-3);
}

TEST(TriggeredScreen, WithoutCentringTheEdgeStandsRightOfTheAxis) {
  Loop loop(1, 100000, 10);
  Replay replay(edgeAt(700));
  loop.trigger(100);
  loop.startReplay(replay.source);
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  EXPECT_EQ(loop.drawn[0].triggerScan, 700);
  // One column a frame: the edge goes 2 columns right of the axis line, so
  // the screen opens 2 frames before the sample ahead of the crossing.
  EXPECT_EQ(loop.drawn[0].screenStart, 700 - 2 - 2);
  const auto& frames = loop.display.screens[0].bytes;
  EXPECT_EQ(frames[2], 200);
  EXPECT_EQ(frames[3], 50);
  EXPECT_NEAR(loop.display.columnOf(2 + crossingFraction(200, 50, 100)), 2, 1e-3);
  EXPECT_LE(loop.display.columnOf(0), 0.5);
}

// The sub-sample position of the crossing moves the picture so that the
// edge lands in the same column whatever the samples around it, and the
// trace spans the whole plot.
TEST(TriggeredScreen, TheEdgeKeepsItsColumnWhateverItsSamples) {
  for (bool centre : {true, false}) {
    for (uint8_t after : {uint8_t(99), uint8_t(60), uint8_t(0)}) {
      for (uint8_t before : {uint8_t(100), uint8_t(140), uint8_t(255)}) {
        Loop loop(1, 100000, 2);  // 200 frames over 1000 columns: 5 columns a frame
        std::vector<uint8_t> samples(40000, before);
        std::fill(samples.begin() + 299, samples.end(), after);
        Replay replay(samples);
        loop.trigger(100, kEdgeVoltageRises, centre);
        loop.startReplay(replay.source);
        loop.runTo(1);
        ASSERT_EQ(loop.drawn.size(), 1u);
        const int64_t prevFrame = 299 - 1 - loop.drawn[0].screenStart;
        EXPECT_NEAR(loop.display.columnOf(double(prevFrame) + crossingFraction(before, after, 100)), centre ? 500 : 5,
                    1e-3);
        const auto& screen = loop.display.screens[0];
        EXPECT_LE(loop.display.columnOf(0), 2.5);  // the first frame rounds to the edge column
        EXPECT_GE(loop.display.columnOf(double(screen.frames - 1)), 999.5);
      }
    }
  }
}

// Short time bases: the last frame passed reaches the plot's right edge.
TEST(TriggeredScreen, TheTraceReachesTheRightEdge) {
  for (int32_t ms : {1, 2, 3, 7}) {
    Loop loop(3, 20000, ms);  // 20 frames a millisecond over 1000 columns
    std::vector<uint8_t> samples(3 * 40000, 200);
    for (size_t f = 0; f < 40000; ++f) samples[3 * f + 1] = (f / 150) % 2 ? 50 : 200;
    Replay replay(samples);
    loop.trigger(100);
    loop.scope.settings.syncIndex = 1;
    loop.startReplay(replay.source);
    loop.runTo(3);
    ASSERT_EQ(loop.drawn.size(), 3u) << ms;
    for (const auto& screen : loop.display.screens) {
      EXPECT_GE(loop.display.columnOf(double(screen.frames - 1)), 999.5) << ms;
      EXPECT_LE(loop.display.columnOf(0), 0.5) << ms;
    }
  }
}

TEST(TriggeredScreen, AnEdgeBetweenTwoReadsIsFound) {
  // The last sample of the first block is above the level, the first of
  // the second below it.
  Loop loop(1, 100000, 10);
  std::vector<uint8_t> samples(3 * 32768, 200);
  std::fill(samples.begin() + 32768, samples.end(), 50);
  Replay replay(samples);
  loop.trigger(100);
  loop.startReplay(replay.source);
  EXPECT_EQ(loop.scope.step(), 10 / 4);  // a miss waits a quarter of the screen
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  // The last 3 scans of the miss are kept: the screen's 2 lead frames and
  // the sample before the crossing.
  EXPECT_EQ(loop.drawn[0].triggerScan, 4);
  const auto& frames = loop.display.screens[0].bytes;
  EXPECT_EQ(frames[2], 200);
  EXPECT_EQ(frames[3], 50);
}

TEST(TriggeredScreen, ManyMissesShowTheIndicatorUntilAHit) {
  for (bool centre : {false, true}) {
    Loop loop(1, 100000, 10);
    std::vector<uint8_t> samples(30 * 32768, 200);
    std::fill(samples.begin() + 25 * 32768 + 100, samples.end(), 50);
    Replay replay(samples);
    loop.trigger(100, kEdgeVoltageRises, centre);
    loop.startReplay(replay.source);
    EXPECT_EQ(loop.indicator, (std::vector<bool>{false})) << centre;  // the start clears it
    for (int i = 0; i < 20; ++i) loop.scope.step();
    EXPECT_EQ(loop.indicator.size(), 1u) << centre;
    loop.scope.step();
    EXPECT_EQ(loop.indicator, (std::vector<bool>{false, true})) << centre;
    loop.runTo(1);
    EXPECT_EQ(loop.indicator, (std::vector<bool>{false, true, false})) << centre;
  }
}

// A level the signal never reaches shows the indicator; a stop and a
// free-running start clear it.
TEST(TriggeredScreen, TheIndicatorDoesNotOutliveItsRun) {
  Loop loop(1, 100000, 10);
  Replay replay(constant(4 * 32768, 200));
  loop.trigger(20, kEdgeVoltageRises, true);
  loop.startReplay(replay.source);
  for (int i = 0; i < 25; ++i) loop.scope.step();
  EXPECT_EQ(loop.indicator.back(), true);
  loop.scope.stop();
  loop.scope.settings.triggered = false;
  loop.startReplay(replay.source);
  EXPECT_EQ(loop.indicator.back(), false);
  loop.runTo(2);
  EXPECT_EQ(loop.indicator.back(), false);
  EXPECT_FALSE(loop.drawn.back().triggered);
}

TEST(FreeRunning, EachScreenStartsWithAFreshRead) {
  Loop loop(2, 50000, 10);  // S = 1000 bytes
  std::vector<uint8_t> samples(4 * 32768);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i / 2 + (i & 1) * 128);
  Replay replay(samples);
  loop.startReplay(replay.source);
  loop.runTo(2);
  ASSERT_EQ(loop.display.screens.size(), 2u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 1000, loop.display.screens[0].bytes.begin()));
  EXPECT_TRUE(std::equal(samples.begin() + 32768, samples.begin() + 32768 + 1000,
                         loop.display.screens[1].bytes.begin()));
  EXPECT_EQ(loop.display.screens[0].shift, 0);
}

TEST(TriggeredScreen, ReplayPaceWaits) {
  Loop loop(1, 100000, 400);  // 40,000 bytes: two reads a screen
  Replay replay(edgeAt(100, 200000));
  loop.trigger(100);
  loop.scope.settings.extraDelay = 80;
  loop.scope.settings.delayMs = 10;
  loop.startReplay(replay.source);
  EXPECT_EQ(loop.scope.step(), 0);   // the edge, then straight on
  EXPECT_EQ(loop.scope.step(), 90);  // a read of the screen: ExtraDelay + DelayMs
  EXPECT_EQ(loop.drawn.size(), 1u);
}

// --- The rolling strip ---

TEST(Roll, TheNewestSampleEndsTheStrip) {
  Loop loop(2, 20000, 1000);  // the ring: 40,000 bytes
  std::vector<uint8_t> samples(10 * 32768);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + i / 512);
  Replay replay(samples);
  loop.scope.settings.extraDelay = 80;
  loop.startReplay(replay.source);
  for (int step = 0; step < 40; ++step) {
    ASSERT_GE(loop.scope.step(), 0);
    if (loop.display.rolls.empty()) continue;
    // Before the ring wraps the strip grows from the left.
    const RecordingDisplay::Roll& roll = loop.display.rolls.back();
    if (!roll.wrapped) {
      EXPECT_EQ(roll.start, 0);
      EXPECT_TRUE(std::equal(roll.ring.begin(), roll.ring.begin() + roll.end, samples.begin()));
    }
    EXPECT_EQ(roll.end % 2, 0);
  }
  ASSERT_GT(loop.display.rolls.size(), 20u);
  // Afterwards the ring read from its oldest byte on is the stream's latest.
  const auto& rolls = loop.display.rolls;
  int64_t total = 0;
  for (size_t i = 0; i < rolls.size(); ++i) {
    const int64_t previous = i == 0 ? 0 : rolls[i - 1].end;
    total += (rolls[i].end - previous + 40000) % 40000;
  }
  const auto& last = rolls.back();
  ASSERT_TRUE(last.wrapped);
  EXPECT_EQ(last.start, last.end + 1);
  std::vector<uint8_t> strip(last.ring.begin() + last.end, last.ring.end());
  strip.insert(strip.end(), last.ring.begin(), last.ring.begin() + last.end);
  EXPECT_TRUE(std::equal(strip.begin(), strip.end(), samples.begin() + (total - 40000)));
  EXPECT_EQ(loop.display.rollResets, 1);
}

TEST(Roll, PiecesSpreadABlockOverThePacingDelay) {
  Loop loop(2, 20000, 1000);
  Replay replay(constant(4 * 32768, 7));
  loop.scope.settings.extraDelay = 80;
  loop.startReplay(replay.source);
  std::vector<int> waits;
  for (int i = 0; i < 5; ++i) waits.push_back(loop.scope.step());
  EXPECT_EQ(waits, (std::vector<int>{16, 16, 16, 16, 16}));
  EXPECT_EQ(loop.display.rolls.size(), 5u);
  EXPECT_EQ(loop.display.rolls.back().end, 32768);
}

// --- Alignment of every channel on its own edge ---

TEST(Align, EveryChannelStartsAtItsOwnCrossing) {
  Loop loop(2, 100000, 10);  // S = 2000 bytes, 1000 frames
  std::vector<uint8_t> samples(2 * 20000);
  auto set = [&](int lane, size_t fromScan, uint8_t v) {
    for (size_t s = fromScan; s <= 20000; ++s) samples[(s - 1) * 2 + size_t(lane)] = v;
  };
  set(0, 1, 200);
  set(0, 100, 50);    // sync edge at scan 100
  set(0, 500, 200);
  set(0, 1300, 50);   // the next one, more than a screen later
  set(1, 1, 200);
  set(1, 160, 50);    // channel 2's own edge
  Replay replay(samples);
  loop.trigger(100);
  loop.scope.settings.align = true;
  loop.startReplay(replay.source);
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  EXPECT_EQ(loop.drawn[0].triggerScan, 100);
  // Every channel opens 2 frames (2 columns) before the sample ahead of its
  // own crossing.
  const auto& frames = loop.display.screens[0].bytes;
  EXPECT_EQ(frames[4], 200);  // sync, scan 99
  EXPECT_EQ(frames[6], 50);   // sync, scan 100
  EXPECT_EQ(frames[5], 200);  // channel 2, scan 159
  EXPECT_EQ(frames[7], 50);   // channel 2, scan 160
  EXPECT_NEAR(loop.display.columnOf(2 + crossingFraction(200, 50, 100)), 2, 1e-3);
  // Released, the loop draws ordinary triggered screens again.
  loop.scope.settings.align = false;
  loop.runTo(2);
  ASSERT_EQ(loop.drawn.size(), 2u);
  EXPECT_EQ(loop.display.screens[1].bytes[4], 200);
  EXPECT_EQ(loop.display.screens[1].bytes[6], 50);
}

// --- From the instrument ---

namespace {

// Streams scans of the enabled inputs: every block starts with the last
// input's sample of the scan before it. Input 2 steps from 200 to 40 at
// scan `edge`; input 5 counts.
class StreamingInstrument final : public InstrumentDevice {
 public:
  int64_t edge = 30000;
  int64_t nextScan = 0;
  bool fail = false;
  uint8_t sample(int64_t scan, int lane) const {
    if (lane == 0) return scan < edge - 1 ? 200 : 40;
    return uint8_t(scan * 3);
  }
  bool connect() override { return true; }
  int SetBlockSize(int) override { return 1; }
  void SetMode(uint16_t) override {}
  int Read(uint8_t* destination, int count, uint8_t, int) override {
    if (fail) return -1;
    const int scans = (count - 1) / 2;
    destination[0] = sample(nextScan - 1, 1);
    for (int s = 0; s < scans; ++s)
      for (int lane = 0; lane < 2; ++lane) destination[1 + 2 * s + lane] = sample(nextScan + s, lane);
    nextScan += scans;
    return 1 + 2 * scans;
  }
  void Halt() override {}
  void CloseDevice() override {}
};

}  // namespace

TEST(DevicePath, BlocksWithALeadingSampleKeepTheScanGrid) {
  auto owned = std::make_unique<StreamingInstrument>();
  StreamingInstrument& instrument = *owned;
  setInstrument(std::move(owned));
  connectDevice();
  auto codes = std::make_unique<CodeTableArray>();
  for (int raw = 0; raw < 256; ++raw) {
    (*codes)[1][1][size_t(raw)] = uint8_t(255 - raw);  // input 2 on range 1
    (*codes)[2][4][size_t(raw)] = uint8_t(raw);        // input 5 on range 2
  }
  CodeTable = *codes;
  std::array<bool, kInputLines> enabled{};
  enabled[1] = enabled[4] = true;
  std::array<int, kInputLines> ranges{};
  ranges[1] = 1;
  ranges[4] = 2;
  const ScanTable table = makeScanTable(enabled, ranges);

  Loop loop(2, 200000, 100);  // 400,000 samples a second: S = 40,000 bytes, more than a block
  TAT89DriverLoader source;
  loop.trigger(255 - 100, kEdgeVoltageFalls);  // the input's code rises through the converted level
  loop.scope.start(OscStart{&source, false, 1, 1, &table});
  loop.runTo(1);
  ASSERT_EQ(loop.drawn.size(), 1u);
  const auto& frames = loop.display.screens[0].bytes;
  // A whole screen of frames: 20 a column from the plot's left edge to the
  // column the right edge rounds to.
  const int64_t shown = int64_t(frames.size()) / 2;
  ASSERT_GE(shown, 19990);
  // 20,000 frames over 1000 columns: the edge goes 2 columns (40 frames)
  // right of the axis. Frame f is scan edge - 2 - 40 + f (counted from 0),
  // both inputs converted.
  const int64_t first = instrument.edge - 2 - 40;
  for (int64_t f = 0; f < shown; f += 997) {
    ASSERT_EQ(frames[size_t(2 * f)], 255 - instrument.sample(first + f, 0)) << f;
    ASSERT_EQ(frames[size_t(2 * f + 1)], instrument.sample(first + f, 1)) << f;
  }
  EXPECT_EQ(frames.back(), instrument.sample(first + shown - 1, 1));

  instrument.fail = true;
  int last = 0;
  for (int i = 0; i < 5 && last >= 0; ++i) last = loop.scope.step();
  EXPECT_EQ(last, -1);
  EXPECT_FALSE(loop.scope.Running());
  CodeTable = CodeTableArray{};
  setInstrument(nullptr);
}

TEST(Stop, StoppedLoopTakesNoStep) {
  Loop loop(1, 100000, 10);
  Replay replay(constant(1000, 9));
  loop.startReplay(replay.source);
  EXPECT_GE(loop.scope.step(), 0);
  loop.scope.stop();
  EXPECT_EQ(loop.scope.step(), -1);
  replay.source.Close();  // a source that fails
  loop.startReplay(replay.source);
  EXPECT_EQ(loop.scope.step(), -1);
  EXPECT_FALSE(loop.scope.Running());
}

// --- korvid-cli scope ---

namespace {

struct CliRun {
  int exitCode;
  std::string out, err;
};

CliRun runCli(const TempDir& dir, const std::string& args) {
  const std::string errPath = dir.file("stderr.txt");
  FILE* pipe = popen((std::string(KORVID_CLI) + " " + args + " 2>" + errPath).c_str(), "r");
  CliRun run{};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> err = readBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}

// One channel at 10,000 frames a second; the voltage rises through 7.5 V
// every 1000 frames, at frames 500, 1500, ...
std::string edgesRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(241).descriptor(240, 1, "sync", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(40000).i32(10000);
  for (int f = 0; f < 40000; ++f) b.u8((f + 500) % 1000 < 500 ? 10 : 240);
  writeBytes(dir.file("edges.osd"), b.bytes);
  return dir.file("edges.osd");
}

}  // namespace

TEST(ScopeCommand, OneLinePerScreen) {
  TempDir dir;
  const CliRun run = runCli(dir, "scope " + edgesRecording(dir) + " --channel 1 --level 7.5 --edge rise --screens 3" +
                                     " --png-dir " + dir.file("png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A read per pass: the first edge of frames 0..32767; then, after the two
  // scans kept as history (the frame before the edge's previous sample and
  // that sample), of the 7232 frames left (33500 is the 733rd), then of the
  // recording from its start again. Each screen opens one frame before the
  // sample ahead of its edge.
  EXPECT_EQ(run.out,
            "{\"screen\": 1, \"trigger_scan\": 501, \"screen_start\": 498, \"shift\": 0, \"triggered\": true}\n"
            "{\"screen\": 2, \"trigger_scan\": 735, \"screen_start\": 732, \"shift\": 0, \"triggered\": true}\n"
            "{\"screen\": 3, \"trigger_scan\": 503, \"screen_start\": 500, \"shift\": 0, \"triggered\": true}\n");
  EXPECT_FALSE(readBytes(dir.file("png/screen-0003.png")).empty());
}

// Centred screens are full (no samples of the plot left empty); a rolling
// strip is no triggered screen; a level outside the range is reported.
TEST(ScopeCommand, CentredRollingAndOutOfRange) {
  TempDir dir;
  const std::string file = edgesRecording(dir);

  CliRun run = runCli(dir, "scope " + file + " --channel 1 --level 7.5 --edge rise --centre --screens 6");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6);
  size_t lines = 0;
  for (size_t at = 0; (at = run.out.find("\"shift\": 0, \"triggered\": true}", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 6u) << run.out;

  run = runCli(dir, "scope " + file + " --channel 1 --level 7.5 --edge rise --screen-ms 1000 --screens 2");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"triggered\": false"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\"triggered\": true"), std::string::npos) << run.out;

  run = runCli(dir, "scope " + file + " --channel 1 --level 20 --edge rise --screens 1");
  EXPECT_NE(run.err.find("вне диапазона"), std::string::npos) << run.err;
}

TEST(ScopeCommand, BadInputIsOneLine) {
  TempDir dir;
  writeBytes(dir.file("notes.osd"), std::vector<uint8_t>(300, 'x'));
  const struct {
    std::string args, reason;
  } cases[] = {
      {"scope " + dir.file("notes.osd") + " --channel 1 --level 1 --edge rise", "Тут открываются файлы только Korvid"},
      {"scope " + dir.file("notes.osd") + " --channel 1 --level 1", "usage: korvid-cli scope"},
      {"scope " + dir.file("notes.osd") + " --channel 1 --level 1 --edge up", "--edge must be rise or fall"},
      {"scope " + dir.file("notes.osd") + " --channel 9 --level 1 --edge rise", "--channel must be 1..8"},
  };
  for (const auto& c : cases) {
    const CliRun run = runCli(dir, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_NE(run.err.find("korvid-cli: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}
