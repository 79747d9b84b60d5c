// The crossing search and the pulse readout built on it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <utility>

#include "view/oscmodel.h"
#include "tests/support/shownrecording.h"
#include "tests/support/typedrecording.h"
#include "view/crossing.h"
#include "view/pulsereadout.h"

namespace {

struct Result {
  bool found;
  uint32_t count;
  std::vector<int32_t> list;
  bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
  out << (r.found ? "true" : "false") << " count " << r.count << " list {";
  for (int32_t v : r.list) out << ' ' << v;
  return out << " }";
}

using SearchFunction = bool (*)(OscModel&, uint32_t, uint32_t, uint8_t, uint32_t&, std::vector<int32_t>*,
                                uint8_t, uint8_t);

Result search(SearchFunction f, OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t count,
              uint8_t channel, uint8_t level, bool withList = true) {
  Result r{false, count, {}};
  r.found = f(view, from, to, flags, r.count, withList ? &r.list : nullptr, channel, level);
  return r;
}

// The search exactly as the rule reads, one raw-sample read per frame: the
// reference that the block walk must match. Its intervals are computed in
// extended precision, independently of the program's integer rounding.
bool plainSearch(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t& count,
                 std::vector<int32_t>* list, uint8_t channel, uint8_t level, bool floatIntervals) {
  if (to < from) std::swap(from, to);
  const uint32_t limit = count;
  count = 0;
  const TChannelRecord* ch = view.channelAt(channel);
  if (ch && view.isInverted(ch->Id)) level = uint8_t(255 - level);
  const bool recording = limit != 0 && list != nullptr;
  const bool pulse = (flags & 44) == 44;
  const bool filtered = (flags & 16) != 0;
  auto interval = [&](uint64_t frames) {
    const long double tens = static_cast<long double>(frames * 100000) / view.freq();
    if (floatIntervals) return std::bit_cast<int32_t>(float(tens));
    return int32_t(std::nearbyintl(tens));  // the default rounding mode: ties to even
  };
  uint8_t g = view.rawSample(from, channel, filtered);
  uint64_t j = from, s = 0;
  for (uint64_t i = uint64_t(from) + 1; i <= to; ++i) {
    const uint8_t h = view.rawSample(i, channel, filtered);
    const bool falling = (flags & 4) && g >= level && h < level;
    const bool rising = (flags & 8) && g <= level && h > level;
    if (h != g && (falling || rising)) {
      if (count == 0 && ((falling && (flags & 128)) || (rising && (flags & 64)))) {
        j = i;
      } else {
        ++count;
        if (recording && count < limit) {
          if (pulse && rising) {
            s = i;
          } else {
            if (flags & 1) list->push_back(int32_t(pulse ? s : i));
            if (flags & 2) list->push_back(interval(i - j));
          }
        }
        j = i;
      }
    }
    g = h;
  }
  if (count > 0) --count;
  return count > 0;
}

Result plain(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t count, uint8_t channel,
             uint8_t level, bool withList, bool floatIntervals) {
  Result r{false, count, {}};
  r.found = plainSearch(view, from, to, flags, r.count, withList ? &r.list : nullptr, channel, level, floatIntervals);
  return r;
}

// Signals that cross often and in every way: square waves, slow walks that
// sit on the level, noise with one-frame spikes for the filter.
std::vector<uint8_t> variedSignal(size_t frames, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> samples;
  while (samples.size() < frames) {
    const int length = int(random() % 120) + 1;
    switch (random() % 4) {
      case 0: {
        const uint8_t low = uint8_t(random() % 128), high = uint8_t(128 + random() % 128);
        const int period = int(random() % 9) + 2;
        for (int f = 0; f < length; ++f) samples.push_back((f / period) % 2 ? high : low);
        break;
      }
      case 1: {
        int v = 124 + int(random() % 9);
        for (int f = 0; f < length; ++f) samples.push_back(uint8_t(v = std::clamp(v + int(random() % 3) - 1, 0, 255)));
        break;
      }
      case 2:
        samples.insert(samples.end(), size_t(length), uint8_t(128));
        break;
      default:
        for (int f = 0; f < length; ++f)
          samples.push_back(random() % 17 == 0 ? uint8_t(random() % 256) : uint8_t(120 + random() % 16));
    }
  }
  samples.resize(frames);
  return samples;
}

// Compares the program's search with the reference over every flag byte and
// random spans, levels, limits and channels; returns how many searches
// listed something, so a comparison of empty lists cannot pass for one.
int compareWithReference(OscModel& view, uint32_t lastFrame, int channelCount, uint32_t seed,
                         uint32_t firstFrame = 0) {
  std::mt19937 random(seed);
  const uint8_t levels[] = {128, 127, 0, 255, 55, 200};
  const uint32_t limits[] = {0, 1, 2, 5, 64, 0xFFFFFFFF};
  int listed = 0;
  for (int flags = 0; flags < 256; ++flags) {
    for (bool floatIntervals : {false, true}) {
      for (int draw = 0; draw < 4; ++draw) {
        const uint32_t span = lastFrame - firstFrame + 1;
        uint32_t from = firstFrame + random() % span, to = firstFrame + random() % span;
        if (draw == 0) from = firstFrame, to = lastFrame;
        const uint8_t channel = uint8_t(random() % uint32_t(channelCount + 1));  // one past the stored ones
        const uint8_t level = levels[random() % std::size(levels)];
        const uint32_t limit = limits[random() % std::size(limits)];
        const bool withList = random() % 5 != 0;
        const Result expected = plain(view, from, to, uint8_t(flags), limit, channel, level, withList, floatIntervals);
        const Result got = search(floatIntervals ? crossingSearchFloat : crossingSearch, view, from, to,
                                  uint8_t(flags), limit, channel, level, withList);
        EXPECT_EQ(got, expected) << "flags " << flags << " from " << from << " to " << to << " channel "
                                 << int(channel) << " level " << int(level) << " limit " << limit
                                 << (floatIntervals ? " float" : "");
        if (got.list.size() >= 4) ++listed;
      }
    }
  }
  return listed;
}

}  // namespace

// --- The rules, case by case -------------------------------------------------

struct RuleCase {
  const char* what;
  std::vector<uint8_t> samples;
  uint8_t flags;
  uint32_t limit;
  uint8_t level;
  bool found;
  uint32_t count;
  std::vector<int32_t> list;
};

TEST(CrossingSearch, FollowsItsRules) {
  const auto square = sampleRuns({{100, 3}, {200, 5}, {100, 5}, {200, 5}, {100, 2}});  // rising 3, 13; falling 8, 18
  const RuleCase cases[] = {
      {"never crossing", sampleRuns({{100, 20}}), 12 | 3, 5, 128, false, 0, {}},
      {"sitting on the level", sampleRuns({{128, 20}}), 12 | 3, 5, 128, false, 0, {}},
      {"one crossing counts 1 - 1", sampleRuns({{100, 3}, {200, 3}}), 12 | 3, 5, 128, false, 0, {3, 30}},
      {"frames and intervals in 10 us", square, 12 | 3, 99, 128, true, 3, {3, 30, 8, 50, 13, 50, 18, 50}},
      {"frames only", square, 12 | 1, 99, 128, true, 3, {3, 8, 13, 18}},
      {"rising only", square, 8 | 3, 99, 128, true, 1, {3, 30, 13, 100}},
      {"falling only", square, 4 | 3, 99, 128, true, 1, {8, 80, 18, 100}},
      {"limit 5 lists 4, counts on", sampleRuns({{100, 2}, {200, 2}, {100, 2}, {200, 2}, {100, 2}, {200, 2}, {100, 2}}),
       12 | 1, 5, 128, true, 5, {2, 4, 6, 8}},
      {"limit 1 lists nothing", square, 12 | 3, 1, 128, true, 3, {}},
      {"limit 0 lists nothing", square, 12 | 3, 0, 128, true, 3, {}},
      // The first rising edge only moves the previous crossing: the first
      // interval runs from that edge to the following falling one.
      {"first rising edge not counted", square, 12 | 64 | 3, 99, 128, true, 2, {8, 50, 13, 50, 18, 50}},
      {"first falling edge counted under 64", sampleRuns({{200, 4}, {100, 5}, {200, 5}}), 12 | 64 | 3, 99, 128, true, 1,
       {4, 40, 9, 50}},
      {"first falling edge not counted", sampleRuns({{200, 4}, {100, 5}, {200, 5}, {100, 2}}), 12 | 128 | 3, 99, 128, true,
       1, {9, 50, 14, 50}},
      // Until something is counted every edge of the skipped kind is skipped.
      {"skipping every falling edge", square, 4 | 128 | 3, 99, 128, false, 0, {}},
      {"the level itself does not cross", {100, 128, 129}, 8 | 1, 99, 128, false, 0, {2}},
      {"leaving the level downwards crosses", {129, 128, 100}, 4 | 1, 99, 128, false, 0, {2}},
      {"pulses: start and width", square, 63, 99, 128, true, 3, {3, 50, 13, 50}},
      {"pulses count every edge against the limit", square, 63, 3, 128, true, 3, {3, 50}},
      {"pulse mode needs both edges", square, 32 | 8 | 3, 99, 128, true, 1, {3, 30, 13, 100}},
  };
  for (const auto& c : cases) {
    ShownRecording rec({c.samples});
    const Result expected{c.found, c.count, c.list};
    EXPECT_EQ(search(crossingSearch, rec.view, 0, uint32_t(c.samples.size() - 1), c.flags, c.limit, 0, c.level),
              expected)
        << c.what;
  }
}

TEST(CrossingSearch, SwapsAReversedSpan) {
  ShownRecording rec({sampleRuns({{100, 3}, {200, 5}, {100, 5}, {200, 5}, {100, 2}})});
  const Result forward = search(crossingSearch, rec.view, 2, 15, 12 | 3, 99, 0, 128);
  EXPECT_EQ(search(crossingSearch, rec.view, 15, 2, 12 | 3, 99, 0, 128), forward);
  EXPECT_EQ(forward.list, (std::vector<int32_t>{3, 10, 8, 50, 13, 50}));
}

TEST(CrossingSearch, InvertedChannelSearchesTheMirroredLevel) {
  // Level 200 on an inverted channel is raw 55: 50 -> 60 rises through it.
  ShownRecording rec({{50, 60, 60}, {50, 60, 60}});
  rec.view.setInverted(1, true);
  EXPECT_EQ(search(crossingSearch, rec.view, 0, 2, 8 | 1, 99, 0, 200).list, (std::vector<int32_t>{1}));
  EXPECT_EQ(search(crossingSearch, rec.view, 0, 2, 8 | 1, 99, 1, 200).list, std::vector<int32_t>{});
}

TEST(CrossingSearch, InversionIsLookedUpThroughTheId) {
  // Two lines with the same id: the flag of the last one decides for both.
  OscModel view;
  view.resetForLoad(kStreamRecording);
  view.addChannel(1, "a", 0, 1500, 1, 9, "");
  view.addChannel(1, "b", 0, 1500, 1, 9, "");
  view.channelAt(1)->Inverted = 1;
  const std::vector<uint8_t> live = {50, 50, 50, 50, 60, 60};
  view.setLiveFrames(live.data(), 0, 3);
  view.setLiveRate(10000);
  // Live frame 2 is the third frame held, as the pass numbers it.
  EXPECT_EQ(search(crossingSearch, view, 0, 2, 8 | 1, 99, 0, 200).list, (std::vector<int32_t>{2}));
}

TEST(CrossingSearch, IntervalsRoundHalfToEven) {
  // At 40 kHz one frame is 2.5 x 10 us.
  struct Case {
    uint64_t frames;
    int32_t freq;
    int32_t rounded;
    uint32_t floatBits;
  } cases[] = {
      {1, 40000, 2, 0x40200000},   // 2.5
      {3, 40000, 8, 0x40F00000},   // 7.5
      {5, 40000, 12, 0x41480000},  // 12.5
      {2, 40000, 5, 0x40A00000},   // 5
      {1, 30000, 3, 0x40555555},   // 3.333...: the float keeps the fraction
      {2, 30000, 7, 0x40D55555},   // 6.666...
      {0, 40000, 0, 0},
      {7, 0, 0, 0},                // no time base
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crossingInterval(c.frames, c.freq), c.rounded) << c.frames << " at " << c.freq;
    EXPECT_EQ(uint32_t(crossingIntervalFloatBits(c.frames, c.freq)), c.floatBits) << c.frames << " at " << c.freq;
  }

  // Crossings 2, 1, 3 and 5 frames apart, through both searches.
  ShownRecording rec({sampleRuns({{100, 2}, {200, 1}, {100, 3}, {200, 5}, {100, 1}})}, 40000);
  EXPECT_EQ(search(crossingSearch, rec.view, 0, 11, 12 | 2, 99, 0, 128).list, (std::vector<int32_t>{5, 2, 8, 12}));
  EXPECT_EQ(search(crossingSearchFloat, rec.view, 0, 11, 12 | 3, 99, 0, 128).list,
            (std::vector<int32_t>{2, 0x40A00000, 3, 0x40200000, 6, 0x40F00000, 11, 0x41480000}));
}

// --- The block walk against the reference -------------------------------------

TEST(CrossingSearch, BlockWalkMatchesTheReferenceOnRecordings) {
  // Three channels in blocks of 97 frames, the last block short; spans run
  // past the end, where the raw-sample operation reads 0.
  const uint32_t frames = 1500;
  ShownRecording rec({variedSignal(frames, 1), variedSignal(frames, 2), variedSignal(frames, 3)}, 10000, 97);
  rec.view.setFilter(1, 60);
  rec.view.setInverted(2, true);
  const int listed = compareWithReference(rec.view, frames + 40, 3, 7);
  EXPECT_GT(listed, 50);
}

TEST(CrossingSearch, BlockWalkMatchesTheReferenceOnLiveData) {
  OscModel view;
  view.resetForLoad(kStreamRecording);
  view.addChannel(1, "a", 0, 1500, 1, 9, "");
  view.addChannel(2, "b", 0, 1500, 1, 9, "");
  view.setInverted(2, true);
  view.setLiveRate(25000);
  const uint32_t frames = 1200;
  const std::vector<uint8_t> a = variedSignal(frames, 4), b = variedSignal(frames, 5);
  std::vector<uint8_t> live;
  for (uint32_t f = 0; f < frames; ++f) live.insert(live.end(), {a[f], b[f]});
  view.setLiveFrames(live.data(), 0, frames);
  // Spans run past the frames held, which read 0 as past a recording's end.
  EXPECT_GT(compareWithReference(view, frames + 40, 2, 8), 50);

  // The rolling strip: a ring of 700 frames holding frames 100000..100699
  // (ring frame = frame mod 700), read around the ring's end.
  const uint32_t ringFrames = 700, oldest = 100000;
  std::vector<uint8_t> ring(size_t(2 * ringFrames));
  for (uint32_t f = oldest; f < oldest + ringFrames; ++f) {
    ring[size_t(2 * (f % ringFrames))] = a[f - oldest];
    ring[size_t(2 * (f % ringFrames) + 1)] = b[f - oldest];
  }
  view.setLiveFrames(ring.data(), oldest, ringFrames, ringFrames);
  EXPECT_EQ(view.rawSample(oldest, 0), a[0]);
  EXPECT_EQ(view.rawSample(oldest + ringFrames - 1, 1), b[ringFrames - 1]);
  EXPECT_EQ(view.rawSample(oldest + ringFrames, 0), 0);  // not held yet
  EXPECT_EQ(view.rawSample(oldest - 1, 0), 0);           // overwritten already
  EXPECT_GT(compareWithReference(view, oldest + ringFrames + 20, 2, 9, oldest - 20), 50);
}

// --- Pulse readout -----------------------------------------------------------------

namespace {

void setReadout(TChannelRecord& ch, int32_t edges, int32_t levelMode) {
  ch.PulseEdges = edges;
  ch.PulseLevelMode = levelMode;
  ch.ShowDuration = ch.ShowDuty = ch.ShowFreq = 1;
}

}  // namespace

TEST(PulseReadout, MeasuresFromTheSecondInterval) {
  struct Case {
    const char* what;
    int32_t edges;
    int32_t levelMode;
    bool rpm;
    std::vector<int32_t> pairs;  // frame, interval in 10 us
    long double durationU, durationD, duty, frequency;
    std::vector<std::string> lines;
    std::vector<uint32_t> strokes;
  } cases[] = {
      {"rising edges", 0x4C, 1, false, {7, 30, 47, 40, 107, 60}, 40, 60, 40, 1000,
       {"0.400 ms", "40.00 %", "1000.00 Гц"}, {7}},
      {"falling edges swap the halves and show the other duty", 0x8C, 2, false, {7, 30, 47, 40, 107, 60}, 60, 40, 60,
       1000, {"0.400 ms \\ 0.600 ms", "40.00 %", "1000.00 Гц"}, {7, 47}},
      {"rpm replaces the frequency", 0x4C, 1, true, {7, 30, 47, 2500, 2547, 2500}, 2500, 2500, 50, 20,
       {"25.000 ms", "50.00 %", "1200 rpm"}, {7}},
      {"seconds above 0.1 s", 0x4C, 2, false, {7, 30, 47, 10000, 107, 123456}, 10000, 123456, 100 * 10000 / 133456.0L,
       100000 / 133456.0L, {"100.000 ms \\ 1.23456 s", "7.49 %", "0.75 Гц"}, {7, 47}},
  };
  for (const auto& c : cases) {
    TChannelRecord ch;
    setReadout(ch, c.edges, c.levelMode);
    ch.ShowRpm = c.rpm;
    const PulseReadout r = measurePulses(ch, c.pairs);
    EXPECT_TRUE(r.valid) << c.what;
    EXPECT_EQ(r.DurationU, c.durationU) << c.what;
    EXPECT_EQ(r.DurationD, c.durationD) << c.what;
    EXPECT_EQ(r.Period, c.durationU + c.durationD) << c.what;
    EXPECT_NEAR(double(r.Duty), double(c.duty), 1e-12) << c.what;
    EXPECT_NEAR(double(r.Frequency), double(c.frequency), 1e-12) << c.what;
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.strokeFrames, c.strokes) << c.what;
  }
}

TEST(PulseReadout, ShortOrEmptyMeasurementsShowX) {
  TChannelRecord ch;
  setReadout(ch, 0x4C, 2);
  ch.Duty = 33;
  ch.Frequency = 77;
  ch.Period = 5;

  // Two pairs: the period in seconds, nothing else.
  PulseReadout two = measurePulses(ch, {7, 30, 47, 40});
  applyPulseReadout(two, ch);
  EXPECT_EQ(ch.Period, 40 / 100000.0L);
  EXPECT_EQ(ch.Duty, 33);
  EXPECT_EQ(ch.Frequency, 77);
  EXPECT_EQ(two.lines, (std::vector<std::string>{"0.400 ms \\ X", "X", "X"}));
  EXPECT_EQ(two.strokeFrames, (std::vector<uint32_t>{7, 47}));

  // A zero period: duty and frequency 0 and invalid.
  PulseReadout zero = measurePulses(ch, {7, 30, 7, 0, 7, 0});
  applyPulseReadout(zero, ch);
  EXPECT_FALSE(zero.valid);
  EXPECT_EQ(ch.Duty, 0);
  EXPECT_EQ(ch.Frequency, 0);
  EXPECT_EQ(zero.lines, (std::vector<std::string>{"0.000 ms \\ 0.000 ms", "X", "X"}));

  PulseReadout none = measurePulses(ch, {});
  EXPECT_EQ(none.lines, (std::vector<std::string>{"X \\ X", "X", "X"}));
  EXPECT_TRUE(none.strokeFrames.empty());
}

TEST(PulseReadout, FontSharesTheBand) {
  EXPECT_EQ(pulseReadoutFontHeight(50, 2), 23);
  EXPECT_EQ(pulseReadoutFontHeight(900, 3), 250);
  EXPECT_EQ(pulseReadoutFontHeight(50, 0), 0);
}

TEST(PulseReadout, RunsTheSearchOnFilteredSamples) {
  // 30 frames at raw 50, 70 at raw 200, repeated, at 10 kHz: a 10 ms period
  // whose upper half in volts (raw below the level) is 3 ms. A one-frame
  // spike that the channel's filter removes must not count as edges.
  std::vector<uint8_t> samples;
  for (int period = 0; period < 6; ++period) {
    const auto one = sampleRuns({{50, 30}, {200, 70}});
    samples.insert(samples.end(), one.begin(), one.end());
  }
  samples[150] = 50;
  ShownRecording rec({samples});
  rec.view.setFilter(1, 60);
  TChannelRecord& ch = *rec.view.channelAt(0);
  setReadout(ch, 0x4C, 1);
  ch.PulseLevel = 128;
  const PulseReadout r = runPulseReadout(rec.view, 0, 10, 590);
  EXPECT_EQ(ch.DurationU, 300);
  EXPECT_EQ(ch.DurationD, 700);
  EXPECT_EQ(ch.Period, 1000);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"3.000 ms", "30.00 %", "100.00 Гц"}));
  EXPECT_EQ(r.strokeFrames, (std::vector<uint32_t>{100}));
}
