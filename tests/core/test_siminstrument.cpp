// The simulated instrument: its front ends, its range table, the blocks it
// streams (phase, pacing, the inputs' codes), its answers to the health
// check, and the per-line readings taken from its blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/siminstrument.h"
#include "acquisition/voltmeter.h"

namespace {

constexpr int32_t kBottom = 0, kTop = 1500;  // range 0 of the instrument: 0..15 V

// The instrument in use for one test, released at its end (which empties
// the range table again).
struct Connected : ::testing::Test {
  SimulatedInstrument* instrument = nullptr;
  void SetUp() override {
    auto owned = std::make_unique<SimulatedInstrument>();
    instrument = owned.get();
    setInstrument(std::move(owned));
    connectDevice();
  }
  void TearDown() override { setInstrument(nullptr); }

  // Blocks read until `bytes` arrived (or two seconds passed).
  std::vector<std::vector<uint8_t>> readBlocks(TAT89DriverLoader& source, int64_t bytes) {
    std::vector<std::vector<uint8_t>> blocks;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int64_t total = 0;
    while (total < bytes && std::chrono::steady_clock::now() < until) {
      std::vector<uint8_t> block(static_cast<size_t>(kDeviceBlockSize));
      const int got = source.readDevice(block.data(), int(block.size()), 3, 0);
      EXPECT_GE(got, 0);
      if (got <= 0) continue;
      block.resize(size_t(got));
      total += got;
      blocks.push_back(std::move(block));
    }
    return blocks;
  }
};

}  // namespace

TEST(FrontEnd, APerfectFrontEndGivesTheNominalCode) {
  for (int hundredths = -100; hundredths <= 1600; hundredths += 7) {
    const double volts = hundredths / 100.0;
    EXPECT_EQ(frontEndCode(kBottom, kTop, {}, volts), std::clamp(codeOfVoltage(kBottom, kTop, volts), 0, 255))
        << volts;
  }
}

// Each error moves the code the way it says, in codes of the range.
TEST(FrontEnd, ErrorsInCodes) {
  struct Case {
    const char* what;
    FrontEndError error;
    double volts;
    int code;
  };
  const Case cases[] = {
      // 7 V is code 136 in 0..15 V, 14 V code 17.
      {"an offset of two codes reads two codes higher in voltage", {1, 2.0 / 255, 0}, 7.0, 136 - 2},
      {"a gain 2 % high reads 2 % more of the range", {1.02, 0, 0}, 14.0, 12},  // 17 - 4.76
      {"a gain 2 % high at mid range", {1.02, 0, 0}, 7.5, 125},                 // 127.5 - 2.55
      {"a bow of one code near mid range", {1, 0, 1.0 / 255}, 7.0, 135},      // 136 - 0.996
      {"a bow leaves the range's ends alone", {1, 0, 1.0 / 255}, 0.0, 255},
      {"a voltage beyond the range is clipped", {1.02, 0, 0}, 15.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frontEndCode(kBottom, kTop, c.error, c.volts), std::clamp(c.code, 0, 255)) << c.what;
}

TEST(FrontEnd, DefaultErrorsAreSmallAndRepeatable) {
  const FrontEndErrors a = defaultFrontEndErrors(3), b = defaultFrontEndErrors(3), c = defaultFrontEndErrors(4);
  bool differs = false;
  for (int range = 0; range < kMaxRanges; ++range)
    for (int line = 0; line < kInputLines; ++line) {
      const FrontEndError& e = a[size_t(range)][size_t(line)];
      EXPECT_NEAR(e.gain, 1.0, 0.02);
      EXPECT_LE(std::abs(e.offset) * 255, 3.0);
      EXPECT_LE(std::abs(e.bow) * 255, 0.8);
      EXPECT_EQ(e.gain, b[size_t(range)][size_t(line)].gain);
      differs = differs || e.gain != c[size_t(range)][size_t(line)].gain;
    }
  EXPECT_TRUE(differs);
}

TEST_F(Connected, TheInstrumentDescribesItsRanges) {
  EXPECT_TRUE(DevicePresent);
  EXPECT_EQ(RangeTable.version, 102);
  EXPECT_EQ(RangeTable.count, 4);
  EXPECT_EQ(RangeTable.Top(1), 15000);
  EXPECT_TRUE(RangeTable.available(2, 4));   // -1.5..1.5 V on lines 1 to 4 only
  EXPECT_FALSE(RangeTable.available(2, 5));
  // Uncalibrated: every raw code is its own and stands for its nominal voltage.
  EXPECT_EQ(convertCode(3, 7, 200), 200);
  EXPECT_FLOAT_EQ(VoltageTable[0][0][255], 0.0f);
  EXPECT_FLOAT_EQ(VoltageTable[1][4][0], 150.0f);
  EXPECT_EQ(::instrument().currentRate(), 400000);
  ::instrument().setRateDivisor(64);
  EXPECT_EQ(::instrument().currentRate(), 6250);
  disconnectDevice();
  EXPECT_FALSE(DevicePresent);
  EXPECT_EQ(RangeTable.count, 0);
  EXPECT_EQ(convertCode(3, 7, 200), 0);
  uint8_t byte = 0;
  EXPECT_EQ(::instrument().Read(&byte, 1, 1, 0), -1);
}

// Inputs 2, 5 and 7 on their own voltages and ranges: every block is whole
// scans after one leading byte, that byte repeats the last byte before it,
// and the scan table puts every sample on its own line.
TEST_F(Connected, BlocksBeginWithTheLastInputAndKeepTheirPhase) {
  instrument->setCalibratorVolts(2, 3.0);
  instrument->setCalibratorVolts(5, 100.0);
  instrument->setCalibratorVolts(7, -1.0);
  std::array<bool, kInputLines> enabled{};
  enabled[1] = enabled[4] = enabled[6] = true;
  std::array<int, kInputLines> ranges{};
  ranges[4] = 1;  // 0..150 V
  ranges[6] = 3;  // -15..15 V
  TAT89DriverLoader source;
  ScanTable table;
  ASSERT_TRUE(buildScanTable(source, enabled, ranges, table));
  EXPECT_EQ(instrument->inputMask(), 0b01010010);
  const uint8_t expected[] = {frontEndCode(0, 1500, instrument->error(0, 2), 3.0),
                              frontEndCode(0, 15000, instrument->error(1, 5), 100.0),
                              frontEndCode(-1500, 1500, instrument->error(3, 7), -1.0)};
  ASSERT_NE(expected[0], expected[2]);  // so a wrong phase would show
  const auto blocks = readBlocks(source, 20000);
  ASSERT_GE(blocks.size(), 2u);
  for (size_t b = 0; b < blocks.size(); ++b) {
    const auto& block = blocks[b];
    EXPECT_EQ((block.size() - 1) % 3, 0u) << b;
    if (b > 0) {
      EXPECT_EQ(block[0], blocks[b - 1].back()) << b;
    }
    for (size_t i = 0; i < block.size(); ++i) {
      const int line = table.ScanChannel[i];
      const int slot = line == 1 ? 0 : line == 4 ? 1 : 2;
      ASSERT_EQ(block[i], expected[slot]) << "block " << b << " byte " << i;
    }
  }
  // The channel offset of these blocks is one byte: skipping it leaves
  // whole scans of inputs 2, 5, 7.
  EXPECT_EQ(ChannelOffset(false, false, 0), 1);
  EXPECT_EQ(blocks[0][1], expected[0]);
  EXPECT_EQ(blocks[0][3], expected[2]);
  source.Halt();
  source.SetMode(kModeStop);
  EXPECT_FALSE(instrument->streaming());
  uint8_t byte[4];
  EXPECT_EQ(source.readDevice(byte, 4, 3, 0), 0);  // stopped: nothing arrives
}

// The instrument paces itself: it never delivers more scans than the time
// since its start holds at its rate.
TEST_F(Connected, BlocksArriveInRealTime) {
  ::instrument().setRateDivisor(64);  // 6,250 samples a second
  std::array<bool, kInputLines> enabled{};
  enabled[0] = true;
  TAT89DriverLoader source;
  ScanTable table;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(buildScanTable(source, enabled, {}, table));
  int64_t samples = 0;
  std::vector<uint8_t> block(static_cast<size_t>(kDeviceBlockSize));
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) {
    const int got = source.readDevice(block.data(), int(block.size()), 1, 0);
    if (got > 0) samples += got - 1;  // the leading byte repeats the last sample
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(samples, 0);
  EXPECT_LE(samples, int64_t(seconds * 6250) + 1);
}

// The health check through the instrument: two unanswered requests, and the
// third resets it, after which it streams every input, the stream the
// readings of each line come from.
TEST_F(Connected, HealthCheckResetsTheInstrumentAfterThreeMissedAnswers) {
  instrument->setInputRanges({0, 1, 0, 0, 0, 0, 0, 3});
  for (int line = 1; line <= kInputLines; ++line) instrument->setCalibratorVolts(line, line);
  TAT89DriverLoader source;
  DeviceHealthCheck check;
  instrument->missAnswers(3);
  int pumped = 0;
  EXPECT_FALSE(check.CheckDevice(source, [&] { ++pumped; }));
  EXPECT_FALSE(check.CheckDevice(source, [&] { ++pumped; }));
  EXPECT_FALSE(instrument->streaming());
  EXPECT_TRUE(check.CheckDevice(source, [&] { ++pumped; }));
  EXPECT_EQ(pumped, 2);  // the reset's and the check's own
  EXPECT_EQ(instrument->inputMask(), 0xFF);
  const std::optional<LineCodes> codes = readLineCodes(source);
  ASSERT_TRUE(codes);
  for (int line = 1; line <= kInputLines; ++line) {
    const int range = line == 2 ? 1 : line == 8 ? 3 : 0;
    EXPECT_TRUE(codes->seen[size_t(line - 1)]);
    EXPECT_EQ(codes->code[size_t(line - 1)],
              frontEndCode(RangeTable.Bottom(range), RangeTable.Top(range), instrument->error(range, line), line))
        << line;
  }
  // A second check answers at once and resets again.
  EXPECT_TRUE(check.CheckDevice(source, nullptr));
}

// A scenario drives the inputs: the motor tester's pair shows sparks on the
// pickup (input 1) in the -1.5..1.5 V range.
TEST_F(Connected, AScenarioFeedsTheInputs) {
  instrument->setScenario("g16a");
  std::array<bool, kInputLines> enabled{};
  enabled[0] = enabled[1] = true;
  std::array<int, kInputLines> ranges{};
  ranges[0] = ranges[1] = 2;
  TAT89DriverLoader source;
  ScanTable table;
  ASSERT_TRUE(buildScanTable(source, enabled, ranges, table));
  // 0.2 s at idle holds at least one spark (about 27 a second at 800 rpm).
  const auto blocks = readBlocks(source, 80000);
  int lowest = 255, highest = 0;
  for (const auto& block : blocks)
    for (size_t i = 0; i < block.size(); ++i)
      if (table.ScanChannel[i] == 0) lowest = std::min<int>(lowest, block[i]), highest = std::max<int>(highest, block[i]);
  EXPECT_GT(highest, 200);  // negative sparks raise the code far above mid range
  EXPECT_LT(lowest, 140);
}

// Readings per line from a block whose first byte is the last input's.
TEST(Voltmeter, LineCodesFollowTheScanTable) {
  std::array<bool, kInputLines> enabled{};
  enabled[1] = enabled[4] = true;
  const ScanTable table = makeScanTable(enabled, {});
  //                      5 | 2  5 | 2  5 | 2  5
  const uint8_t block[] = {9, 10, 20, 11, 21, 12, 30};
  const LineCodes codes = lineCodesOfBlock(block, sizeof block, table);
  EXPECT_TRUE(codes.seen[1]);
  EXPECT_TRUE(codes.seen[4]);
  EXPECT_FALSE(codes.seen[0]);
  EXPECT_EQ(codes.code[1], 11);
  EXPECT_EQ(codes.code[4], 20);  // (9 + 20 + 21 + 30) / 4
}

// A scenario's channels in the channel table: each on the range of the
// instrument that suits its signal on that line.
TEST(SimulatedRanges, ScenarioChannelsTakeTheRangeThatSuitsThem) {
  const RangeDescriptors table = simulatedRangeTable();
  struct Case {
    int line;
    int32_t bottom, top;
    int range;
  };
  const Case cases[] = {
      {1, -150, 150, 2},  // the same bounds
      {5, -150, 150, 3},  // line 5 has no -1.5..1.5 V: the narrowest that holds it
      {1, 0, 320, 0},     // 0..3.2 V in 0..15 V
      {1, 0, 50000, 1},   // nothing holds 0..500 V: the widest
  };
  for (const Case& c : cases) EXPECT_EQ(rangeForSignal(table, c.line, c.bottom, c.top), c.range) << c.line;
  EXPECT_EQ(rangeForSignal(RangeDescriptors{}, 1, 0, 1500), -1);

  const std::vector<ScenarioLine> lines = scenarioLines("capa-ok", table);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 1);
  EXPECT_EQ(lines[0].range, 2);  // the pickup: -1.5..1.5 V
  EXPECT_EQ(lines[1].range, 0);  // the Hall sensor: 0..15 V
  EXPECT_EQ(lines[2].range, 1);  // the injector: 0..150 V
  EXPECT_EQ(lines[2].type, 2);
  EXPECT_FALSE(lines[0].sync);
  EXPECT_TRUE(scenarioLines("g16a", table)[1].sync);  // the sync clamp on line 2
  EXPECT_TRUE(scenarioLines("no such scenario", table).empty());
}
