// The motor tester's analysis and loop: the spark search windows, a missing
// cylinder, the burn end with its second level, the breakdown, DIS with
// both polarities, the texts of the results, the display record, and the
// loop's sync edges, including those on the boundary of two blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/motortester.h"
#include "acquisition/oscilloscope.h"
#include "acquisition/motordisplay.h"
#include "tests/support/tempdir.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"

namespace {

// Scans of n channels at mid-scale, addressed as the searches do: scan s
// (from 1), channel c. The sync clamp is the last channel.
struct Scans {
  int n;
  std::vector<uint8_t> bytes;
  Scans(int channels, int64_t scans) : n(channels), bytes(size_t(channels * scans), 127) {}
  int64_t count() const { return int64_t(bytes.size()) / n; }
  uint8_t& at(int64_t s, int c) { return bytes[size_t((s - 1) * n + c)]; }
  // The clamp's code jumps to 255 for three scans: its edge is found at s.
  void syncEdge(int64_t s) {
    for (int64_t k = 0; k < 3; ++k) at(s + k, n - 1) = 255;
  }
  // A negative spark (codes rise) on `channel`, crossing the breakdown
  // level at scan s with its peak there: the burn line at `burn` until s +
  // lineScans, then `tail` until s + burnScans, where the line falls below
  // mid-scale (the burn end).
  void spark(int64_t s, int channel = 0, uint8_t peak = 200, uint8_t burn = 150, int64_t burnScans = 300,
             int64_t lineScans = -1, uint8_t tail = 150) {
    if (lineScans < 0) lineScans = burnScans;
    at(s, channel) = peak;
    for (int64_t k = 1; k < burnScans; ++k) at(s + k, channel) = k < lineScans ? burn : tail;
    for (int64_t k = burnScans; k < burnScans + 20; ++k) at(s + k, channel) = 100;
  }
  // The same spark with the other polarity (codes fall), as the second DIS
  // pickup shows it.
  void positiveSpark(int64_t s, int channel) {
    at(s, channel) = 55;
    for (int64_t k = 1; k < 300; ++k) at(s + k, channel) = 105;
    for (int64_t k = 300; k < 320; ++k) at(s + k, channel) = 155;
  }
};

MotorSettings classic(int cylinders = 4) {
  MotorSettings s;
  s.cylinders = cylinders;
  return s;
}

// 800 rpm, four cylinders, 200,000 scans per second: a cycle of 30,000
// scans from the sync edge at 1,000.
constexpr int64_t kStart = 1000, kCycle = 30000, kPeriod = kCycle / 4;

Scans idleCycle(int n = 2) {
  Scans scans(n, kStart + kCycle + 5000);
  scans.syncEdge(kStart);
  scans.syncEdge(kStart + kCycle);
  return scans;
}

CycleMeasurement measure(Scans& scans, const MotorSettings& settings, MotorResults& results,
                         int64_t cycleEnd = kStart + kCycle) {
  return measureCycle(scans.bytes.data(), int64_t(scans.bytes.size()), uint32_t(kStart), uint32_t(cycleEnd), settings,
                      kMotorDeviceRate, results);
}

}  // namespace

TEST(MotorTesterCodes, KilovoltsAndTexts) {
  EXPECT_DOUBLE_EQ(kilovoltsOfCode(255), -15);
  EXPECT_DOUBLE_EQ(kilovoltsOfCode(0), 15);
  EXPECT_NEAR(kilovoltsOfCode(127), 0.0588, 1e-4);
  struct Case {
    uint8_t peak, burn;
    double ms;
    std::string breakdown, burnText, duration;
  } cases[] = {
      {0, 127, 2.0, ">=15.0 kv", "0.1 kv", "2.00 ms"},  // the top of the range: at least 15 kV
      {255, 0, 0, "-15.0 kv", "15.0 kv", "0.00 ms"},
      {127, 128, 1.235, "0.1 kv", "-0.1 kv", "1.24 ms"},
  };
  for (const Case& c : cases) {
    MotorResults results{};
    results[0].PeakCode = c.peak;
    results[0].BurnCode = c.burn;
    results[0].BurnTimeMs = c.ms;
    results[0].PeakCodeMin = 47;
    results[0].PeakCodeMax = 62;
    const MotorTexts texts = makeMotorTexts(results, 1);
    EXPECT_EQ(texts.count, 1);
    const auto& t = texts.cylinder[0];
    EXPECT_EQ(t[0], " 9.5 kv");  // the lowest code is the highest voltage
    EXPECT_EQ(t[1], " 7.7 kv");
    EXPECT_EQ(t[2], c.breakdown);
    EXPECT_EQ(t[3], c.burnText);
    EXPECT_EQ(t[4], c.duration);
  }
  EXPECT_EQ(MotorTexts{}.count, -1);  // before any test
}

TEST(MotorTesterSetup, DisFlipAndFiringOrders) {
  auto flip = [](int count, bool down) {
    const auto table = makeDisFlip(count, down);
    return std::vector<int>(table.begin(), table.begin() + count);
  };
  EXPECT_EQ(flip(4, true), (std::vector<int>{0, 1, 1, 0}));  // coils pair 1-4 and 2-3
  EXPECT_EQ(flip(4, false), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(flip(6, true), (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(flip(3, false), (std::vector<int>{1, 0, 1}));

  const std::vector<std::string> orders{"1-3-4-2", "1-2", "1-5-3-6-2-4", "1"};
  EXPECT_EQ(consistentFiringOrder(orders, 0, 4), 0);   // fits: kept
  EXPECT_EQ(consistentFiringOrder(orders, 0, 6), 2);   // the first that fits
  EXPECT_EQ(consistentFiringOrder(orders, 2, 1), 3);
  EXPECT_EQ(consistentFiringOrder(orders, 1, 5), 1);   // none fits: unchanged
  EXPECT_EQ(consistentFiringOrder(orders, -1, 2), 1);  // a typed text

  // A short order labels the cylinders it lacks with "Х".
  EXPECT_EQ(firingOrderLabels("1-3", 4), (std::vector<std::string>{"1", "3", "Х", "Х"}));
  EXPECT_EQ(firingOrderLabels("", 1), (std::vector<std::string>{"Х"}));
}

TEST(MotorTesterCycle, EightHundredRpmFourCylinders) {
  Scans scans = idleCycle();
  for (int i = 0; i < 4; ++i) scans.spark(kStart + i * kPeriod);
  MotorResults results{};
  const CycleMeasurement m = measure(scans, classic(), results);
  EXPECT_EQ(m.CylinderPeriod, 7500u);
  EXPECT_DOUBLE_EQ(m.rpm, 800);
  EXPECT_EQ(m.progress, 13 * 60);  // the integer quotient first, as the bar takes it
  for (int i = 0; i < 4; ++i) {
    const CylinderResult& r = results[size_t(i)];
    EXPECT_TRUE(r.CylinderFound) << i;
    EXPECT_FALSE(r.CylinderMissing) << i;
    // The peak is measured one scan on from the search's scan.
    EXPECT_EQ(r.SparkPos, uint32_t(kStart + i * kPeriod - 1)) << i;
    EXPECT_EQ(r.PeakCode, 255 - 200) << i;
    EXPECT_DOUBLE_EQ(r.BurnTimeMs, 1.5) << i;  // 300 scans of 5 us
    EXPECT_EQ(r.BurnEnd, uint32_t(kStart + i * kPeriod + 300)) << i;
  }
  EXPECT_EQ(results[4].SparkPos, 0u);  // beyond the cylinder count: cleared
}

TEST(MotorTesterCycle, SparkSearchWindowAfterThePrevious) {
  // Cylinder 2's spark is looked for from 800 to 11,250 scans after
  // cylinder 1's; the search's first and last candidates lie inside.
  struct Case {
    int64_t after;
    bool found;
  } cases[] = {{800, false}, {801, true}, {11249, true}, {11250, false}};
  for (const Case& c : cases) {
    Scans scans = idleCycle();
    scans.spark(kStart);
    scans.spark(kStart + c.after);
    MotorResults results{};
    measure(scans, classic(4), results);
    EXPECT_EQ(results[1].CylinderFound, c.found) << c.after;
    EXPECT_EQ(results[1].CylinderMissing, !c.found) << c.after;
  }
}

// Eight cylinders at 6,000 rpm: a cycle of 4,000 scans, a spark every 500,
// closer than the 800 scans kept clear after a spark at lower speeds.
TEST(MotorTesterCycle, EightCylindersAtSixThousandRpm) {
  constexpr int64_t cycle = 4000, period = cycle / 8;
  Scans scans(2, kStart + cycle + 5000);
  scans.syncEdge(kStart);
  scans.syncEdge(kStart + cycle);
  for (int i = 0; i < 8; ++i) scans.spark(kStart + i * period, 0, 200, 150, 200);
  MotorResults results{};
  const CycleMeasurement m = measure(scans, classic(8), results, kStart + cycle);
  EXPECT_DOUBLE_EQ(m.rpm, 6000);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(results[size_t(i)].CylinderFound) << i;
    EXPECT_EQ(results[size_t(i)].SparkPos, uint32_t(kStart + i * period - 1)) << i;
    EXPECT_DOUBLE_EQ(results[size_t(i)].BurnTimeMs, 1.0) << i;
  }
}

TEST(MotorTesterCycle, MissingCylinderShiftsTheNextSearchOnePeriod) {
  Scans scans = idleCycle();
  for (int i : {0, 1, 3}) scans.spark(kStart + i * kPeriod);
  MotorResults results{};
  measure(scans, classic(), results);
  EXPECT_TRUE(results[2].CylinderMissing);
  EXPECT_FALSE(results[2].CylinderFound);
  EXPECT_EQ(results[2].SparkPos, 0u);
  EXPECT_DOUBLE_EQ(results[2].BurnTimeMs, 0);
  // Cylinder 4 lies beyond one and a half periods after cylinder 2: only
  // the skipped period brings it into the window.
  ASSERT_GT(3 * kPeriod, kPeriod + 800 + 0);
  ASSERT_GT(2 * kPeriod, kPeriod * 15 / 10);
  EXPECT_TRUE(results[3].CylinderFound);
  EXPECT_EQ(results[3].SparkPos, uint32_t(kStart + 3 * kPeriod - 1));
}

TEST(MotorTesterCycle, BurnEndAndItsSecondLevel) {
  // Burns longer than 2 ms are looked at again at code 138, which a burn
  // line above it crosses where it ends; exactly 2.0 ms is not longer.
  struct Case {
    const char* what;
    uint8_t line, tail;
    int64_t lineScans, burnScans;
    double ms;
  } cases[] = {
      {"exactly 2.0 ms", 150, 135, 300, 400, 2.0},
      {"2.005 ms: the line's end at 138", 150, 135, 300, 401, 1.5},
      {"a low burn line never crosses 138: kept", 135, 135, 500, 500, 2.5},
      {"short", 150, 150, 100, 100, 0.5},
  };
  for (const Case& c : cases) {
    Scans scans = idleCycle();
    scans.spark(kStart);
    scans.spark(kStart + kPeriod, 0, 200, c.line, c.burnScans, c.lineScans, c.tail);
    MotorResults results{};
    measure(scans, classic(2), results);
    EXPECT_DOUBLE_EQ(results[1].BurnTimeMs, c.ms) << c.what;
  }
}

TEST(MotorTesterCycle, BurnEndNotFoundIsNotTakenFromAnEarlierPass) {
  MotorResults results{};
  Scans first = idleCycle();
  first.spark(kStart);
  first.spark(kStart + kPeriod, 0, 200, 150, 300);
  measure(first, classic(2), results);
  ASSERT_NE(results[1].BurnEnd, 0u);
  // The next cycle's spark burns on past the search's reach.
  Scans second = idleCycle();
  second.spark(kStart);
  second.spark(kStart + kPeriod, 0, 200, 150, 1500);
  measure(second, classic(2), results);
  EXPECT_EQ(results[1].BurnEnd, 0u);
  EXPECT_DOUBLE_EQ(results[1].BurnTimeMs, 0);
  EXPECT_EQ(results[1].BurnCode, 255 - 127);  // mid-scale: 0 kV
}

TEST(MotorTesterCycle, BreakdownAtTheTopOfTheRangeAndItsExtremes) {
  MotorResults results{};
  for (uint8_t peak : {uint8_t(200), uint8_t(255), uint8_t(180)}) {
    Scans scans = idleCycle();
    scans.spark(kStart, 0, peak);
    measure(scans, classic(1), results);
  }
  EXPECT_EQ(results[0].PeakCode, 255 - 180);
  EXPECT_EQ(results[0].PeakCodeMin, 0);  // the clipped spark, >= 15 kV
  EXPECT_EQ(results[0].PeakCodeMax, 255 - 180);
  EXPECT_EQ(makeMotorTexts(results, 1).cylinder[0][0], " 15.0 kv");
}

TEST(MotorTesterCycle, InvertedSensorMeasuresTheSmallestCode) {
  Scans scans = idleCycle();
  scans.positiveSpark(kStart, 0);
  scans.positiveSpark(kStart + kPeriod, 0);
  MotorSettings s = classic(2);
  s.MTInv = false;  // the sensor shows sparks as falling codes
  s.breakdownLevel = 115;
  MotorResults results{};
  measure(scans, s, results);
  ASSERT_TRUE(results[1].CylinderFound);
  EXPECT_EQ(results[1].PeakCode, 55);
  EXPECT_EQ(results[1].BurnCode, 105);  // the line's mean (the end's first scans do not move it)
  EXPECT_DOUBLE_EQ(results[1].BurnTimeMs, 1.5);
}

TEST(MotorTesterCycle, OneCylinderTakesTheWholeCycle) {
  Scans scans = idleCycle();
  scans.spark(kStart);
  MotorResults results{};
  const CycleMeasurement m = measure(scans, classic(1), results);
  EXPECT_EQ(m.CylinderPeriod, uint32_t(kCycle));
  EXPECT_TRUE(results[0].CylinderFound);
  EXPECT_EQ(results[1].SparkPos, 0u);
}

TEST(MotorTesterCycle, DisFourCylindersBothPolarities) {
  // Three channels: the pickup over the negative leads, the one over the
  // positive leads, the sync clamp. With DISCH down the second and third
  // positions come on the second pickup.
  Scans scans = idleCycle(3);
  scans.spark(kStart, 0);
  scans.positiveSpark(kStart + kPeriod, 1);
  scans.positiveSpark(kStart + 2 * kPeriod, 1);
  scans.spark(kStart + 3 * kPeriod, 0);
  // The first pickup's trace in a flipped period is replaced: a spark there
  // (the wasted one) does not count.
  scans.spark(kStart + kPeriod - 2000, 0);
  MotorSettings s = classic();
  s.dis = true;
  s.DisFlip = makeDisFlip(4, true);
  MotorResults results{};
  const CycleMeasurement m = measure(scans, s, results);
  EXPECT_DOUBLE_EQ(m.rpm, 266666.0 / kCycle * 60);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(results[size_t(i)].CylinderFound) << i;
    EXPECT_EQ(results[size_t(i)].SparkPos, uint32_t(kStart + i * kPeriod - 1)) << i;
    EXPECT_NEAR(results[size_t(i)].BurnTimeMs, 300 * 3 / 400.0, 1e-12) << i;
  }
  EXPECT_EQ(results[1].PeakCode, 55);  // 255 - (255 - 55)
  EXPECT_EQ(results[3].PeakCode, 55);
}

TEST(MotorTesterDisplay, RecordHoldsTheWindowsAroundTheSparks) {
  Scans scans = idleCycle();
  for (int i = 0; i < 4; ++i) scans.spark(kStart + i * kPeriod);
  MotorResults results{};
  MotorSettings s = classic();
  s.screenLengthMs = 1;  // 200 scans per window
  measure(scans, s, results);
  const uint32_t half = halfWindowScans(1, kMotorDeviceRate, 2);
  ASSERT_EQ(half, 100u);
  std::vector<uint8_t> record(size_t(kDisplayRecordBytes), 0);
  const uint8_t* data = scans.bytes.data();
  const int64_t bytes = int64_t(scans.bytes.size());

  // Parade: cylinder c's window is frames 200 c .. 200 c + 199, pickup and
  // clamp of the same scan; the peak in the middle.
  fillDisplayRecord(data, bytes, results, s, kMotorDeviceRate, record.data(), int64_t(record.size()));
  EXPECT_EQ(displayScreenBytes(s, kMotorDeviceRate), 4 * 200 * 2);
  for (int c = 0; c < 4; ++c) {
    const int64_t middle = 200 * c + half;
    EXPECT_EQ(record[size_t(middle * 2)], 200) << c;
    EXPECT_EQ(record[size_t(middle * 2 + 2)], 150) << c;  // the burn line after it
  }
  EXPECT_EQ(record[size_t((half + 1) * 2 + 1)], 255);  // the clamp's edge under cylinder 1's spark
  EXPECT_EQ(record[size_t(4 * 200 * 2)], 0);            // past the screen: untouched

  // Raster: one trace per cylinder, all with their peak in the middle.
  s.raster = true;
  fillDisplayRecord(data, bytes, results, s, kMotorDeviceRate, record.data(), int64_t(record.size()));
  EXPECT_EQ(displayScreenBytes(s, kMotorDeviceRate), 200 * 4);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(record[size_t(half * 4 + c)], 200) << c;

  // A missing cylinder's window stays at mid-scale; in DIS the second
  // pickup's bytes do too.
  results[2].SparkPos = 0;
  s.raster = false;
  s.dis = true;
  Scans dis = idleCycle(3);
  fillDisplayRecord(dis.bytes.data(), int64_t(dis.bytes.size()), results, s, kMotorDeviceRate, record.data(),
                    int64_t(record.size()));
  const uint32_t disHalf = halfWindowScans(1, kMotorDeviceRate, 3);
  for (int64_t b = 2 * disHalf * 2 * 3; b < 2 * disHalf * 3 * 3; ++b) EXPECT_EQ(record[size_t(b)], 127);
  for (int64_t f = 0; f < 2 * disHalf; ++f) EXPECT_EQ(record[size_t(f * 3 + 1)], 127);
}

// --- The loop ---

namespace {

class RecordingMotorDisplay final : public MotorDisplay {
 public:
  int setups = 0;
  std::vector<MotorPass> shown;
  void SetupMotorDisplay(const MotorSettings&, int32_t) override { ++setups; }
  void showMotorPass(const MotorPass& pass, const uint8_t*, int64_t) override { shown.push_back(pass); }
};

struct Tester {
  TempDir dir;
  TAT89DriverLoader source;
  RecordingMotorDisplay display;
  std::vector<uint8_t> live = std::vector<uint8_t>(size_t(kLiveBufferBytes));
  MotorTester loop{display, live.data(), int64_t(live.size())};
  std::vector<MotorPass> passes;
  explicit Tester(const Scans& scans, MotorSettings settings = classic()) {
    writeBytes(dir.file("cycle.bin"), scans.bytes);
    EXPECT_TRUE(source.Open(dir.file("cycle.bin"), 0));
    loop.settings = settings;
    loop.onPass = [this](const MotorPass& pass) { passes.push_back(pass); };
    loop.start(MotorStart{&source, true, 0, nullptr, kMotorDeviceRate});
  }
  void runTo(size_t count, int maxSteps = 2000) {
    for (int i = 0; i < maxSteps && passes.size() < count && loop.step() >= 0; ++i) {
    }
  }
  const MotorPass* firstMeasured() const {
    for (const MotorPass& p : passes)
      if (p.measured) return &p;
    return nullptr;
  }
};

constexpr int64_t kBlockScans = 32768 / 2;

}  // namespace

TEST(MotorTesterLoop, SyncEdgesOnTheBoundaryOfTwoBlocks) {
  // The cycle's end on the last scan of the first block, or on the first
  // of the second; and a first edge on the second block's first scan.
  struct Case {
    int64_t first, second;
  } cases[] = {
      {5000, kBlockScans - 1}, {5000, kBlockScans}, {5000, kBlockScans + 1}, {5000, kBlockScans + 2},
      {kBlockScans, kBlockScans + 20000}, {kBlockScans + 1, kBlockScans + 20000},
  };
  for (const Case& c : cases) {
    Scans scans(2, 4 * kBlockScans);
    scans.syncEdge(c.first);
    scans.syncEdge(c.second);
    scans.syncEdge(c.second + 40000);
    Tester t(scans, classic(1));
    t.runTo(3);
    const MotorPass* pass = t.firstMeasured();
    ASSERT_NE(pass, nullptr) << c.second;
    // Frames from 0: scan s is frame s - 1.
    EXPECT_EQ(pass->bufferStartScan + pass->cycleStart - 1, c.first - 1) << c.first;
    EXPECT_EQ(int64_t(pass->cycleEnd) - pass->cycleStart, c.second - c.first) << c.second;
    EXPECT_DOUBLE_EQ(pass->rpm, 400000.0 / double(c.second - c.first) * 60) << c.second;
  }
}

TEST(MotorTesterLoop, ReplayGoesOnWithTheNextCycle) {
  Scans scans(2, 6 * kCycle);
  for (int k = 0; k < 5; ++k) {
    scans.syncEdge(3000 + k * kCycle);
    for (int i = 0; i < 4; ++i) scans.spark(3000 + k * kCycle + i * kPeriod);
  }
  Tester t(scans);
  t.runTo(4);
  ASSERT_EQ(t.passes.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const MotorPass& p = t.passes[k];
    ASSERT_TRUE(p.measured) << k;
    EXPECT_EQ(p.bufferStartScan + p.cycleStart - 1, 3000 - 1 + int64_t(k) * kCycle) << k;
    EXPECT_DOUBLE_EQ(p.rpm, 800) << k;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.results[size_t(i)].CylinderFound) << k << " " << i;
  }
  // After the first, every cycle starts 4000 / N scans into the buffer.
  EXPECT_EQ(t.passes[1].cycleStart, 2000u);
  EXPECT_EQ(t.display.setups, 4);
  EXPECT_EQ(t.display.shown.size(), 4u);
}

TEST(MotorTesterLoop, NoSyncAfterTwentyMissesAndAutomaticInversion) {
  Scans scans(2, 100 * kBlockScans);  // no sync edge at all
  MotorSettings s = classic();
  s.syncLevel = 250;
  Tester t(scans, s);
  std::vector<std::pair<bool, int>> stepped;
  t.loop.onAutoInvert = [&](bool down, uint8_t level) { stepped.push_back({down, level}); };
  t.runTo(21);
  ASSERT_EQ(t.passes.size(), 21u);
  EXPECT_FALSE(t.passes[19].noSync);
  EXPECT_EQ(t.passes[19].status, MotorPassStatus::SyncMissed);
  EXPECT_TRUE(t.passes[20].noSync);
  EXPECT_EQ(t.passes[20].misses, 21);
  EXPECT_EQ(t.display.shown.size(), 1u);  // the raw block, once
  EXPECT_TRUE(stepped.empty());           // AUTOINV up

  t.loop.settings.AUTOINV = true;
  t.runTo(22);
  ASSERT_EQ(stepped.size(), 1u);
  EXPECT_EQ(stepped[0], std::make_pair(false, 4));  // polarity toggled, 250 + 10 wraps to 4
  EXPECT_EQ(t.loop.MissCount(), 0);
  t.runTo(42);
  EXPECT_EQ(stepped.size(), 1u);  // the count starts again: 21 more misses
  t.runTo(43);
  ASSERT_EQ(stepped.size(), 2u);
  EXPECT_EQ(stepped[1], std::make_pair(true, 14));
}

TEST(MotorTesterLoop, NoCycleEndWithinTheBuffer) {
  Scans scans(2, 150 * kBlockScans);
  scans.syncEdge(100);  // and never again
  Tester t(scans);
  t.runTo(2);
  ASSERT_GE(t.passes.size(), 1u);
  EXPECT_EQ(t.passes[0].status, MotorPassStatus::NoCycleEnd);
  EXPECT_FALSE(t.passes[0].measured);
  EXPECT_LE(t.loop.WritePos(), kMotorCycleBytes);
}

// --- The display's layouts and picture ---

namespace {

// A view's model with the replayed recording's channels, as the page
// prepares it: pickup(s) then the sync clamp.
struct DisplayModel {
  OscModel model;
  MotorDisplayState state;
  MotorSettings settings = classic();
  static constexpr int32_t kWidth = 1280, kHeight = 800;
  explicit DisplayModel(bool dis = false) {
    settings.dis = dis;
    model.resetForLoad(kStreamRecording);
    const int n = motorChannels(dis);
    for (int id = 1; id <= n; ++id) {
      state.channels.push_back({id, "c", -150, 150, 3, id == n ? 9 : 1, "", 0.6});
      model.addChannel(id, "c", -150, 150, 3, 1, "");
    }
    state.SyncChannel = n;
    state.firingOrder = "1-3-4-2";
    model.resetChannels(kMotorDeviceRate);
  }
  void setup() {
    const MotorViewSetup s = SetupMotorDisplay(model, state, settings, kMotorDeviceRate);
    if (s.applyLayout) applyMotorLayout(model, state, settings, kHeight);
  }
  int32_t f() const { return kHeight - model.yofs - model.channelCount() * model.spacebetween; }
  const TChannelRecord& at(int position) const { return *model.channelAt(position); }
  MotorScene scene() const { return buildMotorScene(model, MotorGeometry::of(model, kWidth, kHeight), settings, state); }
};

}  // namespace

TEST(MotorTesterLayout, ParadeAndRasterBands) {
  {
    DisplayModel d;  // classic parade with the clamp shown
    d.setup();
    EXPECT_EQ(d.state.LayoutState, 1);
    EXPECT_EQ(d.at(0).BandHeight, d.f() / 4 * 3);
    EXPECT_EQ(d.at(1).BandHeight, d.f() / 4);
    EXPECT_EQ(d.at(1).BandTop, d.at(0).BandBottom + d.model.spacebetween);
    EXPECT_DOUBLE_EQ(d.at(0).Scale, 0.5);
    EXPECT_EQ(d.at(0).Divisions, 30);
    EXPECT_FALSE(d.model.OverlayMode);
    d.state.MtSynxVisible = false;  // the pickup alone
    applyMotorLayout(d.model, d.state, d.settings, d.kHeight);
    EXPECT_EQ(d.at(0).BandHeight, d.f());
    EXPECT_FALSE(d.model.isVisible(2));
  }
  {
    DisplayModel d(true);  // DIS: the second pickup is not shown
    d.setup();
    EXPECT_EQ(d.at(0).BandHeight, d.f() * 3 / 4);
    EXPECT_EQ(d.at(2).BandHeight, d.f() / 4);
    EXPECT_FALSE(d.model.isVisible(2));
    EXPECT_TRUE(d.model.isVisible(3));
    EXPECT_LE(d.at(2).BandBottom, d.kHeight - d.model.spacebetween);
  }
  {
    DisplayModel d;  // raster: one trace per cylinder over the whole height
    d.settings.raster = true;
    d.settings.cylinders = 6;
    d.setup();
    ASSERT_EQ(d.model.channelCount(), 6);
    EXPECT_TRUE(d.model.OverlayMode);
    EXPECT_FALSE(d.state.MtSynxVisible);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(d.at(i).Id, i + 1);
      EXPECT_EQ(d.at(i).BandHeight, d.kHeight - d.model.yofs - d.model.spacebetween);
      EXPECT_EQ(d.at(i).BandTop, d.model.yofs);
    }
    // Back to the parade: the tester's own two channels again.
    d.settings.raster = false;
    d.setup();
    ASSERT_EQ(d.model.channelCount(), 2);
    EXPECT_EQ(d.at(1).Id, d.state.SyncChannel);
    EXPECT_DOUBLE_EQ(d.at(1).Scale, 0.6);  // the clamp keeps its recording's scale
    EXPECT_FALSE(d.model.OverlayMode);
  }
}

TEST(MotorTesterLayout, ColumnsTextsAndBars) {
  struct Case {
    int cylinders;
    const char* order;
    bool raster;
  } cases[] = {{4, "1-3-4-2", false}, {4, "1-3-4-2", true}, {1, "1", false}, {6, "1-5", false}};
  for (const Case& c : cases) {
    DisplayModel d;
    d.settings.cylinders = c.cylinders;
    d.settings.raster = c.raster;
    d.state.firingOrder = c.order;
    d.setup();
    MotorResults results{};
    for (int i = 0; i < c.cylinders; ++i) {
      results[size_t(i)].PeakCode = uint8_t(40 + i);
      results[size_t(i)].BurnTimeMs = 1 + i / 10.0;
      results[size_t(i)].CylinderFound = i != 1;
      results[size_t(i)].CylinderMissing = i == 1;
    }
    d.state.havePass = true;
    d.state.Pass.results = results;
    d.state.Texts = makeMotorTexts(results, c.cylinders);
    const MotorScene scene = d.scene();
    const int32_t plotLeft = d.model.xofs + d.model.InfoPanelWidth;
    const int32_t plotWidth = plotWidthFor(d.kWidth, d.model.xofs, d.model.InfoPanelWidth);
    // Column i is cylinder i's window: the plot shared out evenly.
    EXPECT_EQ(scene.columnWidth, plotWidth / c.cylinders) << c.cylinders;
    ASSERT_EQ(scene.columnX.size(), size_t(c.cylinders));
    int separators = 0;
    for (const SceneLine& line : scene.lines)
      if (line.color == 0x808080 && line.x1 == line.x2) {
        ++separators;
        EXPECT_EQ(line.y2, c.raster ? d.kHeight / 5 : d.kHeight - d.model.yofs);
      }
    EXPECT_EQ(separators, c.cylinders - 1) << c.cylinders;
    const std::vector<std::string> labels = firingOrderLabels(c.order, c.cylinders);
    for (int i = 1; i <= c.cylinders; ++i) {
      EXPECT_EQ(scene.columnX[size_t(i - 1)], plotLeft + scene.columnWidth * (i - 1));
      // The cylinder's number: bold 25 point at the column's label place.
      const auto number = std::find_if(scene.texts.begin(), scene.texts.end(), [&](const SceneText& t) {
        return t.points == 25 && t.x == (d.kWidth / c.cylinders) * i - 40;
      });
      ASSERT_NE(number, scene.texts.end()) << i;
      EXPECT_EQ(number->text, labels[size_t(i - 1)]);
      EXPECT_TRUE(number->bold);
      // The breakdown, 60 pixels below the pickup band's bottom less 160,
      // red when the spark was missing.
      const auto breakdown = std::find_if(scene.texts.begin(), scene.texts.end(), [&](const SceneText& t) {
        return t.points == 17 && t.x == scene.columnX[size_t(i - 1)] + 10 &&
               t.y == d.at(0).BandBottom - 160 + 60;
      });
      ASSERT_NE(breakdown, scene.texts.end()) << i;
      EXPECT_EQ(breakdown->text, d.state.Texts.cylinder[size_t(i - 1)][2]);
      EXPECT_EQ(breakdown->color, i == 2 ? clRed : clAqua) << i;
    }
    const MotorBars bars = motorBarsOf(d.model, d.settings, d.state);
    ASSERT_EQ(bars[kBreakdownChart].size(), size_t(c.cylinders));
    for (int i = 0; i < c.cylinders; ++i) {
      const MotorBar& bar = bars[kBreakdownChart][size_t(i)];
      EXPECT_EQ(bar.label, labels[size_t(i)]);
      EXPECT_DOUBLE_EQ(bar.value, kilovoltsOfCode(40 + i));
      EXPECT_DOUBLE_EQ(bars[kBurnTimeChart][size_t(i)].value, 1 + i / 10.0);
      // Parade bars in their chart's colour; raster bars in their trace's.
      EXPECT_EQ(bar.color, c.raster ? d.at(i).Color : clBlue);
      EXPECT_EQ(bars[kBurnTimeChart][size_t(i)].color, c.raster ? d.at(i).Color : clRed);
    }
  }
}

TEST(MotorTesterLayout, LevelLinesAndTheNoSyncTexts) {
  DisplayModel d;
  d.setup();
  d.state.havePass = true;
  d.state.Running = true;
  auto dotted = [](const MotorScene& scene) {
    std::vector<SceneLine> lines;
    for (const SceneLine& line : scene.lines)
      if (line.dotted) lines.push_back(line);
    return lines;
  };
  EXPECT_TRUE(dotted(d.scene()).empty());  // no level moved, sync found
  d.state.showLevels = true;
  std::vector<SceneLine> lines = dotted(d.scene());
  ASSERT_EQ(lines.size(), 3u);
  // The sync level on the clamp's scale, breakdown and attenuation on the
  // pickup's, at the heights the traces draw those codes.
  EXPECT_EQ(lines[0].y1, d.model.BaseY[1] - d.at(1).YLookup[d.settings.syncLevel]);
  EXPECT_EQ(lines[1].y1, d.model.BaseY[0] - d.at(0).YLookup[d.settings.breakdownLevel]);
  EXPECT_EQ(lines[1].color, clRed);
  EXPECT_EQ(lines[2].x1, 12);
  d.state.MtSynxVisible = false;
  EXPECT_EQ(dotted(d.scene()).size(), 2u);  // no clamp shown: no sync level

  d.state.showLevels = false;
  d.state.NoSync = true;
  const MotorScene scene = d.scene();
  EXPECT_EQ(dotted(scene).size(), 2u);
  std::vector<std::string> texts;
  for (const SceneText& t : scene.texts)
    if (t.color == clRed) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"НЕТ СИНХРОНИЗАЦИИ!", "Включите видимость синхроканала",
                                             "и настройте уровень синхронизации вручную!"}));
  d.state.MtSynxVisible = true;
  texts.clear();
  for (const SceneText& t : d.scene().texts)
    if (t.color == clRed) texts.push_back(t.text);
  EXPECT_EQ(texts.back(), "Настройте уровень синхронизации вручную!");
}
