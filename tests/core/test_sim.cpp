// The synthesiser: its truth must agree with its samples to the frame, the
// same seed must give the same bytes, and the demonstration's recordings
// must open. The readers below are deliberately plain (level crossings,
// mid-bit sampling) so that they check the synthesiser, not each other.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/samplestore.h"
#include "sim/inputrange.h"
#include "sim/kline.h"
#include "sim/scenarios.h"
#include "tests/support/tempdir.h"

namespace {

using sim::InputRange;
namespace ranges = sim::ranges;

// A whole recording rendered in memory.
struct Rendered {
  // Owns the synthesiser; truth, frame rate, frame count and channel specs are all read back
  // through it.
  std::unique_ptr<sim::Synthesis> synthesis;
  // Frame-major interleaving: the code of frame f on lane k is at f * channels + k, so one frame's
  // lanes are adjacent.
  std::vector<uint8_t> bytes;
  size_t channels = 0;

  const sim::Truth& truth() const { return synthesis->truth(); }
  double rate() const { return synthesis->frameRate(); }
  int64_t frames() const { return synthesis->frameCount(); }
  // Linear search of the channel specs by id. An unknown id records a non-fatal failure and
  // returns lane 0, so the calling test keeps running on the wrong lane rather than crashing.
  size_t laneOf(uint8_t id) const {
    const auto& specs = synthesis->channels();
    for (size_t k = 0; k < specs.size(); ++k)
      if (specs[k].id == id) return k;
    ADD_FAILURE() << "no channel " << int(id);
    return 0;
  }
  int code(int64_t frame, size_t lane) const { return bytes[size_t(frame) * channels + lane]; }
  // Converts through the lane's own input range, so the same code reads as different volts on
  // different channels.
  double volts(int64_t frame, size_t lane) const {
    return sim::voltsOfCode(synthesis->channels()[lane].range, code(frame, lane));
  }
};

// Sizes the buffer for the whole recording up front, then calls render until it returns 0. Each
// pass writes at done * channels, so a pass that returns fewer frames than asked still lands in
// the right place.
Rendered render(const std::string& scenario, double seconds, uint64_t seed = 1, size_t framesPerPass = 100000) {
  Rendered r;
  r.synthesis = sim::synthesise(scenario, {seconds, seed});
  r.channels = r.synthesis->channels().size();
  // The product of frame count and channel count fixes the buffer. render must never return more
  // frames than remain, or it would write past the end.
  r.bytes.resize(size_t(r.synthesis->frameCount()) * r.channels);
  size_t done = 0;
  while (size_t got = r.synthesis->render(r.bytes.data() + done * r.channels, framesPerPass)) done += got;
  return r;
}

// Frames i in (from, to] where the code crosses `level` as the program's
// crossing search sees it: rising codes (falling voltage) when rising is set.
std::vector<int64_t> crossings(const Rendered& r, size_t lane, int level, bool rising, bool falling, int64_t from,
                               int64_t to) {
  // The frame `from` itself is never reported; it only seeds `previous`. A rising crossing of 230
  // is a move from at most 230 to above it: 229→231 and 230→231 count, 231→230 does not.
  std::vector<int64_t> out;
  int previous = r.code(from, lane);
  for (int64_t i = from + 1; i <= to; ++i) {
    const int c = r.code(i, lane);
    if (c != previous && ((rising && previous <= level && c > level) || (falling && previous >= level && c < level)))
      out.push_back(i);
    previous = c;
  }
  return out;
}

// Rounds to the nearest frame; for example 60 µs at 200000 frames a second gives 12 frames.
int64_t framesOf(double seconds, const Rendered& r) { return int64_t(std::llround(seconds * r.rate())); }

// --- quantiser -------------------------------------------------------------

TEST(SimQuantiser, CodesFollowTheRangeWithTiesToEven) {
  // One volts-to-code pairing in a given range; the 0..15 V cases show codes run opposite to
  // voltage.
  struct Case {
    InputRange range;
    double volts;
    int code;
  };
  // In 0..15 V, 7.5 V sits exactly at 127.5 codes and rounds to the even 128. 20 V and -1 V clip
  // to 0 and 255.
  const Case cases[] = {
      {ranges::k0to15V, 15.0, 0},         {ranges::k0to15V, 0.0, 255},     {ranges::k0to15V, 7.5, 128},
      {ranges::k0to15V, 20.0, 0},         {ranges::k0to15V, -1.0, 255},    {ranges::kPlusMinus5V, 0.0, 128},
      {ranges::kPlusMinus1V5, -1.5, 255}, {ranges::kPlusMinus1V5, 1.5, 0}, {ranges::k0to150V, 14.1, 231},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::codeOfVolts(c.range, c.volts), c.code) << c.volts << " V in range " << int(c.range.code);
    // Clipped codes 0 and 255 cannot map back to the volts that produced them, so only interior
    // codes are round-tripped, within half a code.
    if (c.code > 0 && c.code < 255) {
      EXPECT_NEAR(sim::voltsOfCode(c.range, c.code), c.volts, sim::voltsPerCode(c.range) / 2 + 1e-9);
    }
  }
}

// --- determinism -----------------------------------------------------------

TEST(SimDeterminism, SameSeedSameBytesWhateverTheBlockSizeOrLength) {
  for (const sim::ScenarioInfo& s : sim::scenarioList()) {
    const Rendered a = render(s.name, 0.3, 7);
    // Same seed rendered in passes of 777 frames instead of 100000: the bytes must not depend on
    // the pass size.
    const Rendered b = render(s.name, 0.3, 7, 777);
    // A longer render with the same seed must begin with exactly the shorter render's bytes.
    // std::equal reads only a.bytes.size() bytes of it, which is safe because 0.4 s yields more
    // frames.
    const Rendered longer = render(s.name, 0.4, 7);
    // A different seed must change at least one byte.
    const Rendered c = render(s.name, 0.3, 8);
    EXPECT_EQ(a.bytes, b.bytes) << s.name;
    EXPECT_TRUE(std::equal(a.bytes.begin(), a.bytes.end(), longer.bytes.begin())) << s.name;
    EXPECT_NE(a.bytes, c.bytes) << s.name;
  }
}

// The volts an instrument digitises itself are the recording's samples
// before the quantiser: quantised in the channel's range they give the same
// codes, spikes included.
TEST(SimDeterminism, VoltsQuantiseToTheRenderedCodes) {
  for (const sim::ScenarioInfo& s : sim::scenarioList()) {
    const Rendered codes = render(s.name, 0.3, 7);
    // A second synthesis with the same seed, so its volts come from the same state as the codes
    // rendered above.
    auto synthesis = sim::synthesise(s.name, {0.3, 7});
    const size_t lanes = synthesis->channels().size();
    std::vector<double> volts(size_t(synthesis->frameCount()) * lanes);
    // Renders every frame in one call; the returned count must equal the whole recording.
    ASSERT_EQ(synthesis->renderVolts(volts.data(), size_t(synthesis->frameCount())), size_t(synthesis->frameCount()));
    ASSERT_EQ(volts.size(), codes.bytes.size());
    // i % lanes recovers the lane because volts are interleaved like the codes. ASSERT stops at
    // the first mismatching sample.
    for (size_t i = 0; i < volts.size(); ++i)
      ASSERT_EQ(sim::codeOfVolts(synthesis->channels()[i % lanes].range, volts[i]), codes.bytes[i])
          << s.name << " sample " << i;
  }
}

// --- sparks ----------------------------------------------------------------

// Scenarios with capacitive pickups; every spark on a pickup is checked.
const char* const kPickupScenarios[] = {"g16a", "capa-ok", "dis4", "ignition-faults"};

TEST(SimSparks, TheSparkFrameHoldsTheBreakdownPeak) {
  for (const char* scenario : kPickupScenarios) {
    // Only channels whose signal is "secondary" are checked; other channels listed on a spark are
    // skipped.
    const Rendered r = render(scenario, 1.0);
    int checked = 0;
    for (const sim::SparkTruth& t : r.truth().sparks) {
      const sim::Spark& s = t.spark;
      for (uint8_t id : t.channels) {
        const size_t lane = r.laneOf(id);
        if (r.synthesis->channels()[lane].signal != "secondary") continue;
        // Scales the reading by polarity and a factor of 10, so every spark's peak compares as a
        // positive number against breakdownKV.
        auto kv = [&](int64_t f) { return t.polarity * r.volts(f, lane) * 10; };
        // A ±20-frame window around the spark, clamped to the recording's ends.
        const int64_t from = std::max<int64_t>(0, s.frame - 20), to = std::min(r.frames() - 1, s.frame + 20);
        // A spark that did not fire must stay below 1.5 in magnitude throughout the window.
        if (!s.fired()) {
          for (int64_t f = from; f <= to; ++f) EXPECT_LT(std::abs(kv(f)), 1.5) << scenario << " misfire " << s.frame;
          continue;
        }
        for (int64_t f = from; f <= to; ++f) EXPECT_LE(kv(f), kv(s.frame)) << scenario << " spark " << s.frame;
        // Breakdowns of 14.9 or more exceed the range and clip: code 255 for negative polarity, 0
        // for positive, since codes fall as voltage rises.
        if (s.breakdownKV >= 14.9) {  // beyond the range: clipped at its edge
          EXPECT_EQ(r.code(s.frame, lane), t.polarity < 0 ? 255 : 0) << scenario << " " << s.frame;
        } else {
          EXPECT_NEAR(kv(s.frame), s.breakdownKV, 0.3) << scenario << " spark " << s.frame;
        }
        ++checked;
      }
    }
    // Requires more than 10 checked spark channels per scenario, so an empty truth cannot pass the
    // test.
    EXPECT_GT(checked, 10) << scenario;
  }
}

TEST(SimSparks, BurnDurationsMeasuredFromTheSamplesMatch) {
  // The spark goes out with a step in its own direction: the first step of
  // more than 0.6 kV after the capacitive discharge has settled.
  for (const char* scenario : kPickupScenarios) {
    const Rendered r = render(scenario, 1.0);
    // The search starts this many frames after the spark, skipping the capacitive discharge's own
    // steps.
    const int64_t settled = framesOf(60e-6, r);
    int checked = 0;
    for (const sim::SparkTruth& t : r.truth().sparks) {
      const sim::Spark& s = t.spark;
      // Skips misfires, sparks with polarity 0, and burns that end within two frames of the
      // recording's end.
      if (!s.fired() || t.polarity == 0 || s.burnEndFrame + 2 >= r.frames()) continue;
      const size_t lane = r.laneOf(t.channels.front());
      auto kv = [&](int64_t f) { return t.polarity * r.volts(f, lane) * 10; };
      int64_t end = -1;
      // Scans up to 10 frames past the listed end. If no step over 0.6 is found, end stays -1 and
      // the frame check below fails.
      for (int64_t f = s.frame + settled; f < s.burnEndFrame + 10 && end < 0; ++f)
        if (kv(f) - kv(f - 1) > 0.6) end = f;
      const double measuredMs = double(end - s.frame) * 1000 / r.rate();
      EXPECT_NEAR(double(end), double(s.burnEndFrame), 1.0) << scenario << " spark " << s.frame;
      // The tolerance is two frames expressed in ms: 2000 / rate, for example 0.01 ms at 200000
      // frames a second.
      EXPECT_NEAR(measuredMs, s.burnMs, 2000 / r.rate()) << scenario << " spark " << s.frame;
      ++checked;
    }
    EXPECT_GT(checked, 10) << scenario;
  }
}

TEST(SimSparks, PrimaryAndTriggerEdgesSitOnTheSparkFrame) {
  {
    const Rendered r = render("mmc-6g72-primary", 1.0);
    for (const sim::SparkTruth& t : r.truth().sparks) {
      // Wasted sparks and a spark at frame 0 are skipped, because frame - 1 is read below.
      if (t.spark.wasted || t.spark.frame < 1) continue;
      const size_t lane = r.laneOf(t.channels.front());
      // At the spark frame the flyback reads code 0, the top of the range. The frame before must
      // be below 5 V. The dwell start must be below 3 V while the frame before it is above 12 V.
      EXPECT_EQ(r.code(t.spark.frame, lane), 0) << "flyback clipped at the top, frame " << t.spark.frame;
      EXPECT_LT(r.volts(t.spark.frame - 1, lane), 5) << "still in the dwell, frame " << t.spark.frame;
      EXPECT_LT(r.volts(t.spark.dwellStartFrame, lane), 3) << t.spark.dwellStartFrame;
      EXPECT_GT(r.volts(t.spark.dwellStartFrame - 1, lane), 12) << t.spark.dwellStartFrame;
    }
  }
  {
    // The list of every spark frame must equal the crossings exactly, so each spark gives one
    // crossing and nothing else gives any.
    const Rendered r = render("suzuki-h25a", 2.0);
    const size_t lane = r.laneOf(1);
    std::vector<int64_t> sparks;
    for (const sim::SparkTruth& t : r.truth().sparks) sparks.push_back(t.spark.frame);
    // The advance function finds the ignition by rising codes through 230.
    EXPECT_EQ(crossings(r, lane, 230, true, false, 0, r.frames() - 1), sparks);
  }
}

// --- the motor tester's view of g16a ----------------------------------------

TEST(SimMotorTester, SyncEdgesAndSparkSearchFindTheTruth) {
  const Rendered r = render("g16a", 2.0);
  const size_t pickup = r.laneOf(1), sync = r.laneOf(2);
  std::vector<int64_t> cylinder1;
  for (const sim::SparkTruth& t : r.truth().sparks)
    if (t.spark.cylinder == 1) cylinder1.push_back(t.spark.frame);
  // Sync: codes rising through 253 (the demonstration's level), only at cylinder 1.
  const std::vector<int64_t> edges = crossings(r, sync, 253, true, false, 0, r.frames() - 1);
  // Every sync edge must be a cylinder 1 spark, and every cylinder 1 spark must have a sync edge,
  // in the same order.
  ASSERT_EQ(edges, cylinder1);

  // Speed over each sync cycle against the engine's cycles in between.
  for (size_t k = 0; k + 1 < edges.size(); ++k) {
    // One sync edge per four-stroke cycle is two revolutions. For example, 30000 frames between
    // edges at 200000 frames a second gives 2 * 200000 / 30000 * 60 = 800 rpm, checked to 1%
    // against each cycle mark in between.
    const double testerRpm = 2 * r.rate() / double(edges[k + 1] - edges[k]) * 60;
    for (const sim::CycleMark& c : r.truth().cycles)
      if (c.frame > edges[k] && c.frame < edges[k + 1]) {
        EXPECT_NEAR(testerRpm, c.rpm, c.rpm * 0.01);
      }
  }

  // Spark search as the tester does it: codes rising through 140 from 800
  // frames after the previous spark, then the peak within 50 frames.
  const std::vector<int> order = r.truth().firingOrder;
  for (const sim::SparkTruth& t : r.truth().sparks) {
    // Sparks before frame 2000 are skipped, because the search window starts 1500 frames before
    // the spark.
    if (t.spark.frame < 2000) continue;
    // The window ends two frames past the spark so that the spark frame's own crossing is inside
    // it.
    auto hits = crossings(r, pickup, 140, true, false, t.spark.frame - 1500, t.spark.frame + 2);
    ASSERT_FALSE(hits.empty()) << t.spark.frame;
    int64_t peak = hits.front();
    // The peak is the highest code within 49 frames either side of the first hit. A later frame
    // replaces it only when its code is strictly greater.
    for (int64_t f = hits.front() - 49; f < hits.front() + 50; ++f)
      if (r.code(f, pickup) > r.code(peak, pickup)) peak = f;
    // Exactly one crossing of 140 is allowed in the window, and its peak must be the listed spark
    // frame.
    EXPECT_EQ(hits.size(), 1u) << t.spark.frame;
    EXPECT_EQ(peak, t.spark.frame);
  }
  // Cylinder 4 is weaker than the others.
  std::vector<double> sum(5, 0), count(5, 0);
  // Indexed by cylinder number 1..4; slot 0 stays unused.
  for (const sim::SparkTruth& t : r.truth().sparks) {
    sum[size_t(t.spark.cylinder)] += t.spark.breakdownKV;
    count[size_t(t.spark.cylinder)] += 1;
  }
  // Cylinder 4's mean breakdown must be more than 0.5 below each of cylinders 1 to 3.
  for (int cylinder = 1; cylinder <= 3; ++cylinder)
    EXPECT_LT(sum[4] / count[4], sum[size_t(cylinder)] / count[size_t(cylinder)] - 0.5) << cylinder;
}

// --- injectors ---------------------------------------------------------------

TEST(SimInjectors, PulsesAreLowFromStartToEndThenSpike) {
  for (const char* scenario : {"capa-ok", "suzuki-h25a"}) {
    // The first letter selects the length: suzuki-h25a renders 12 s and capa-ok 2 s.
    const Rendered r = render(scenario, scenario[0] == 's' ? 12.0 : 2.0);
    ASSERT_FALSE(r.truth().injections.empty()) << scenario;
    for (const sim::InjectionTruth& t : r.truth().injections) {
      const sim::Injection& i = t.injection;
      // Pulses that start at frame 0 or end at or past the last frame are skipped, because frames
      // on either side are read.
      if (i.startFrame < 1 || i.endFrame >= r.frames()) continue;
      const size_t lane = r.laneOf(t.channels.front());
      // Above 12 V just before the pulse and below 2 V for every frame of it. The end frame must
      // show a spike of 50 to 80 V.
      EXPECT_GT(r.volts(i.startFrame - 1, lane), 12) << scenario << " " << i.startFrame;
      for (int64_t f = i.startFrame; f < i.endFrame; ++f) ASSERT_LT(r.volts(f, lane), 2) << scenario << " " << f;
      EXPECT_GE(r.volts(i.endFrame, lane), 50) << scenario << " " << i.endFrame;
      EXPECT_LE(r.volts(i.endFrame, lane), 80) << scenario << " " << i.endFrame;
    }
  }
}

// --- serial ------------------------------------------------------------------

TEST(SimSerial, KLineBytesDecodeBackBitByBit) {
  const Rendered r = render("sensors", 2.0);
  const size_t lane = r.laneOf(4);
  // Fractional frames per bit; the bit positions below are derived from it, not from a rounded
  // value.
  const double bitFrames = r.rate() / sim::kKLineBaud;
  auto high = [&](int64_t f) { return r.volts(f, lane) > 6; };
  const auto& bytes = r.truth().serial;
  ASSERT_GT(bytes.size(), 50u);
  for (const sim::SerialTruth& t : bytes) {
    const int64_t start = t.byte.startFrame;
    ASSERT_TRUE(high(start - 1)) << start;
    ASSERT_FALSE(high(start)) << start;
    int value = 0;
    for (int bit = 0; bit < 10; ++bit) {
      // Samples the middle of each bit, floor((bit + 0.5) * bitFrames) after the start. For
      // example, with 2.5 frames per bit, bit 3 is read at start + 8. Bit 0 must be low, bit 9
      // high, and bits 1..8 give the value, least significant first.
      const bool level = high(start + int64_t(std::floor((bit + 0.5) * bitFrames)));
      if (bit == 0) EXPECT_FALSE(level) << "start bit at " << start;
      else if (bit == 9) EXPECT_TRUE(level) << "stop bit at " << start;
      else value |= int(level) << (bit - 1);
    }
    EXPECT_EQ(value, t.byte.value) << "byte at " << start;
  }
  // Every fall of the line is the wake-up or the start or a bit of a listed byte.
  ASSERT_EQ(r.truth().wakeups.size(), 1u);
  // The index of the latest listed byte starting at or before f. It only moves forward, because f
  // rises.
  size_t next = 0;
  for (int64_t f = 1; f < r.frames(); ++f) {
    // Only falls of the line are examined, and the wake-up's own start frame is excused.
    if (!(high(f - 1) && !high(f)) || f == r.truth().wakeups[0].startFrame) continue;
    while (next + 1 < bytes.size() && bytes[next + 1].byte.startFrame <= f) ++next;
    const int64_t start = bytes[next].byte.startFrame;
    // A fall before the first byte, or more than 10 bit times after the latest byte's start,
    // counts as stray.
    EXPECT_TRUE(f >= start && double(f - start) < 10 * bitFrames) << "stray fall at " << f;
  }
}

// --- sensors driven by the crank angle ----------------------------------------

TEST(SimSensors, CrossingsPerEngineCycle) {
  struct Case {
    const char* scenario;
    uint8_t channel;
    int level;
    bool rising, falling;
    int perCycle;
  };
  const Case cases[] = {
      {"suzuki-h25a", 7, 200, true, true, 720},  // one crossing per crank degree
      {"suzuki-h25a", 6, 200, false, true, 6},   // the reference, once per cylinder
      {"capa-ok", 2, 200, true, false, 1},       // the camshaft window opens once
      {"sensors", 2, 200, true, false, 1},
  };
  for (const Case& c : cases) {
    const Rendered r = render(c.scenario, 1.5);
    const auto& cycles = r.truth().cycles;
    // At least three cycle marks are needed, so that at least two whole cycles are counted.
    ASSERT_GE(cycles.size(), 3u);
    for (size_t k = 0; k + 1 < cycles.size(); ++k) {
      // Counts crossings in (cycle k, cycle k + 1], so a crossing on a cycle mark falls in the
      // cycle that ends there.
      const auto found = crossings(r, r.laneOf(c.channel), c.level, c.rising, c.falling, cycles[k].frame,
                                   cycles[k + 1].frame);
      EXPECT_EQ(int(found.size()), c.perCycle) << c.scenario << " channel " << int(c.channel) << " cycle " << k;
    }
  }
}

TEST(SimSensors, SuzukiAdvanceReadsBackAsTheFunctionCountsIt) {
  // For each spark: the last reference before it, the crankshaft crossings
  // between the two minus one, less 110, gives minus the advance.
  const Rendered r = render("suzuki-h25a", 20.0);
  const size_t crank = r.laneOf(7);
  std::vector<int64_t> references;
  for (const sim::ReferenceTruth& ref : r.truth().references) references.push_back(ref.frame);
  // The found references must equal the listed ones in order. This also makes the list sorted,
  // which lower_bound below relies on.
  EXPECT_EQ(crossings(r, r.laneOf(6), 200, false, true, 0, r.frames() - 1), references);
  int checked = 0;
  for (const sim::SparkTruth& t : r.truth().sparks) {
    if (t.spark.rpm > 1500) continue;  // above that, a frame is more than half a degree
    // The first reference at or after the spark; the one before it is the last reference strictly
    // before the spark.
    auto before = std::lower_bound(references.begin(), references.end(), t.spark.frame);
    if (before == references.begin()) continue;
    const int64_t reference = *(before - 1);
    // Crossings in both directions over (reference, spark], minus one. For example, 101 crossings
    // give m = 100, and 100 - 110 = -10 means an advance of 10 degrees.
    const int m = int(crossings(r, crank, 200, true, true, reference, t.spark.frame).size()) - 1;
    EXPECT_EQ(m - 110, -t.spark.advanceDeg) << "spark at " << t.spark.frame;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(SimSensors, CylinderPressurePeaksAtTdc) {
  const Rendered r = render("sensors", 2.0);
  const size_t lane = r.laneOf(3);
  auto spikeNear = [&](int64_t from, int64_t to) {
    for (const sim::SpikeTruth& s : r.truth().spikes)
      if (s.channel == 3 && s.frame >= from && s.frame <= to) return true;
    return false;
  };
  for (const sim::CycleMark& c : r.truth().cycles) {
    // The number of frames in one revolution (60 / rpm seconds), half an engine cycle.
    const int64_t halfCycle = int64_t(60 / c.rpm * r.rate());
    // Skips cycles too near either end of the recording, and cycles with a listed spike on channel
    // 3 within a revolution of the mark, since a spike would distort the peak.
    if (c.frame < halfCycle || c.frame + halfCycle >= r.frames() || spikeNear(c.frame - halfCycle, c.frame + halfCycle))
      continue;
    // The lowest code within a quarter revolution either side is the highest pressure, because
    // codes fall as voltage rises.
    int top = 255;
    for (int64_t f = c.frame - halfCycle / 4; f < c.frame + halfCycle / 4; ++f) top = std::min(top, r.code(f, lane));
    // Middle of the samples within two codes of the top, as a TDC finder takes it.
    auto near = crossings(r, lane, top + 2, false, true, c.frame - halfCycle / 4, c.frame + halfCycle / 4);
    auto away = crossings(r, lane, top + 2, true, false, c.frame - halfCycle / 4, c.frame + halfCycle / 4);
    ASSERT_FALSE(near.empty() || away.empty());
    const double middle = (near.front() + away.back()) / 2.0;
    // rpm * 360 degrees / 60 seconds gives rpm * 6 degrees a second, divided by the frame rate to
    // give degrees per frame.
    const double degPerFrame = c.rpm * 6 / r.rate();
    // The peak must sit at -1 degree from the cycle mark, within 3 degrees.
    EXPECT_NEAR((middle - double(c.frame)) * degPerFrame, -1, 3) << "cycle at " << c.frame;
  }
}

TEST(SimNoise, ListedSpikesStandOutByOneSample) {
  const Rendered r = render("suzuki-h25a", 20.0);
  ASSERT_GT(r.truth().spikes.size(), 5u);
  for (const sim::SpikeTruth& s : r.truth().spikes) {
    const size_t lane = r.laneOf(s.channel);
    // The mean of the two neighbouring codes; a listed spike must differ from it by at least 10
    // codes.
    const double neighbours = (r.code(s.frame - 1, lane) + r.code(s.frame + 1, lane)) / 2.0;
    EXPECT_GE(std::abs(r.code(s.frame, lane) - neighbours), 10) << "channel " << int(s.channel) << " " << s.frame;
  }
}

// --- korvid-cli synth and the demonstration ------------------------------------

struct CliRun {
  int exitCode;
  std::string out;
};

CliRun runCli(const std::string& args) {
  // Stderr is merged into stdout, so error messages are captured in `out`.
  const std::string command = std::string(KORVID_CLI) + " " + args + " 2>&1";
  CliRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  // An abnormal end, such as a signal, is reported as -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping occurrences are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(SimCli, WritesTheRenderedFramesAndTheirTruth) {
  TempDir dir;
  const CliRun list = runCli("synth --list");
  ASSERT_EQ(list.exitCode, 0) << list.out;
  // One output line per scenario is expected from the list command.
  EXPECT_EQ(countOf(list.out, "\n"), sim::scenarioList().size());

  const std::string osd = dir.file("g.osd"), json = dir.file("g.json");
  const CliRun run = runCli("synth g16a " + osd + " --seconds 0.5 --seed 3 --truth " + json);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The same scenario, length and seed rendered in memory; the file must hold exactly these frames
  // and codes.
  const Rendered expected = render("g16a", 0.5, 3);
  SampleStore store;
  store.open(osd);
  EXPECT_TRUE(store.compressed());
  ASSERT_EQ(store.channelCount(), 2);
  EXPECT_EQ(store.freq(), 200000);
  ASSERT_EQ(int64_t(store.filelen()), expected.frames());
  for (int64_t f = 0; f < expected.frames(); ++f)
    for (int c = 0; c < 2; ++c) ASSERT_EQ(store.rawSample(uint64_t(f), c), expected.code(f, size_t(c))) << f;

  const std::vector<uint8_t> bytes = readBytes(json);
  const std::string truth(bytes.begin(), bytes.end());
  EXPECT_NE(truth.find("\"scenario\": \"g16a\""), std::string::npos);
  // One "burn_ms" entry in the truth file per spark.
  EXPECT_EQ(countOf(truth, "\"burn_ms\""), expected.truth().sparks.size());

  // An unknown scenario must exit with 1, print the message, and leave no file behind.
  const CliRun unknown = runCli("synth no-such-engine " + dir.file("x.osd"));
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.out.find("korvid-cli: no-such-engine: unknown scenario"), std::string::npos) << unknown.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.osd")));
}

TEST(SimDemo, TheFourRecordingsOpenWithInfo) {
  // The demonstration recordings are looked for in a DEMO directory beside the CLI binary.
  const std::filesystem::path demo = std::filesystem::path(KORVID_CLI).parent_path() / "DEMO";
  struct Case {
    const char* file;
    size_t channels;
    int freq;
  };
  const Case cases[] = {
      {"primary ign MMC Chellendger 6G72.osd", 3, 40000},
      {"SUZUKI_ESCUDO_96_H25A.osd", 7, 20000},
      {"Capa_ok.osd", 3, 100000},
      {"g16a.osd", 2, 200000},
  };
  for (const Case& c : cases) {
    const std::string path = (demo / c.file).string();
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " (made by the korvid_demo target)";
    const CliRun info = runCli("info \"" + path + "\"");
    ASSERT_EQ(info.exitCode, 0) << info.out;
    // The number of channels is counted as the number of "id" keys in the info output.
    EXPECT_EQ(countOf(info.out, "\"id\":"), c.channels) << c.file;
    EXPECT_NE(info.out.find("\"freq\": " + std::to_string(c.freq) + ","), std::string::npos) << info.out;
  }
}

}  // namespace

// An instrument asks for its own scan rate instead of the scenario's.
TEST(SimScenarios, AnInstrumentsRateReplacesTheScenarios) {
  // The third option is the frame rate. At 50000 frames a second, 0.1 s gives 5000 frames, while a
  // rate of 0.5 must be rejected.
  const auto synthesis = sim::synthesise("g16a", {0.1, 1, 50000});
  EXPECT_EQ(synthesis->frameRate(), 50000);
  EXPECT_EQ(synthesis->frameCount(), 5000);
  EXPECT_THROW(sim::synthesise("g16a", {1, 1, 0.5}), std::invalid_argument);
}
