// Input ranges, the nominal conversions, the code table and the instrument
// interface as the live modes use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/device.h"
#include "acquisition/ranges.h"

namespace {

// One conversion: range bounds in hundredths of a volt (0 to 1500 is 0 to 15 V), the voltage, and
// the code expected. Codes run from 0 at the top of the range to 255 at its bottom.
struct CodeCase {
  int32_t bottom, top;
  double volts;
  int code;
};

class CodeOfVoltageTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeOfVoltageTest, RoundsToTheEvenNeighbour) {
  const CodeCase c = GetParam();
  EXPECT_EQ(codeOfVoltage(c.bottom, c.top, c.volts), c.code);
}

// A code is (top - volts) * 255 / span, with bounds in volts. For example, -5 to 5 V at 2.5 V
// gives (5 - 2.5) * 255 / 10 = 63.75, which rounds to 64. Voltages outside the range go below 0 or
// above 255, and equal bounds give 0.
INSTANTIATE_TEST_SUITE_P(Ranges, CodeOfVoltageTest,
                         ::testing::Values(CodeCase{0, 1500, 15.0, 0},      // top of the range
                                           CodeCase{0, 1500, 0.0, 255},     // its bottom
                                           CodeCase{0, 1500, 7.5, 128},     // 127.5 to even
                                           CodeCase{-500, 500, 0.0, 128},   // 127.5 to even
                                           CodeCase{-500, 500, 2.5, 64},    // 63.75
                                           CodeCase{0, 1500, 20.0, -85},    // not clamped
                                           CodeCase{0, 1500, -1.0, 272},
                                           CodeCase{700, 700, 7.0, 0}));  // no slope

// The inverse: code 51 on -5 to 5 V is 5 - 51 * 10 / 255 = 3 V.
TEST(Ranges, VoltageOfCodeRunsFromTopToBottom) {
  EXPECT_DOUBLE_EQ(voltageOfCode(0, 1500, 0), 15.0);
  EXPECT_DOUBLE_EQ(voltageOfCode(0, 1500, 255), 0.0);
  EXPECT_DOUBLE_EQ(voltageOfCode(-500, 500, 51), 3.0);
}

// Every code survives the trip to volts and back on a -1.5 to 1.5 V range, so rounding never
// shifts a code.
TEST(Ranges, CodeAndVoltageInvertEachOther) {
  for (int code = 0; code < 256; ++code)
    ASSERT_EQ(codeOfVoltage(-150, 150, voltageOfCode(-150, 150, code)), code) << code;
}

TEST(Ranges, LevelCodeByLineUsesTheLinesRange) {
  RangeDescriptors table;
  table.count = 2;
  table.bottoms = {0, 0};
  table.tops = {1500, 15000};
  std::vector<int> asked;
  auto rangeOfLine = [&](int line) {
    asked.push_back(line);
    return line == 3 ? 1 : 0;
  };
  EXPECT_EQ(levelCodeByLine(3, 75.0, rangeOfLine, table), 128);
  EXPECT_EQ(levelCodeByLine(2, 7.5, rangeOfLine, table), 128);
  EXPECT_EQ(asked, (std::vector<int>{3, 2}));
  // A range value beyond the table has no bounds and converts to 0.
  EXPECT_EQ(levelCodeByLine(1, 5.0, [](int) { return 40; }, table), 0);
}

// Unlike codeOfVoltage, a voltage under the bottom stops at 255. One over the top still goes
// negative: 16 V gives (15 - 16) * 17 = -17.
TEST(Ranges, LevelCodeByBoundsStopsAt255) {
  EXPECT_EQ(levelCodeByBounds(0, 1500, 7.5), 128);
  EXPECT_EQ(levelCodeByBounds(0, 1500, -3.0), 255);
  EXPECT_EQ(levelCodeByBounds(0, 1500, 16.0), -17);
}

// A huge negative voltage saturates codeOfVoltage at the largest int instead of overflowing, and
// NaN converts to 0.
TEST(Ranges, AbsurdVoltagesDoNotOverflow) {
  EXPECT_EQ(codeOfVoltage(0, 1500, -1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(levelCodeByBounds(0, 1500, -1e300), 255);
  EXPECT_EQ(codeOfVoltage(0, 1500, std::numeric_limits<double>::quiet_NaN()), 0);
}

// CodeTable is shared by all tests, so it is cleared before use and again after. Indexes outside
// the table (11 in the first place, 8 in the second) read as 0.
TEST(Ranges, ConvertReadsTheCodeTableAndRefusesStrayIndexes) {
  clearRangeTables();
  CodeTable[2][7][200] = 17;
  EXPECT_EQ(convertCode(2, 7, 200), 17);
  EXPECT_EQ(convertCode(2, 6, 200), 0);
  EXPECT_EQ(convertCode(11, 7, 200), 0);
  EXPECT_EQ(convertCode(2, 8, 200), 0);
  clearRangeTables();
  EXPECT_EQ(convertCode(2, 7, 200), 0);
}

TEST(Ranges, AvailabilityIsPerRangeAndLine) {
  RangeDescriptors table;
  table.count = 2;
  table.availability[1][1] = 1;  // range 1 on line 2
  EXPECT_TRUE(table.available(1, 2));
  EXPECT_FALSE(table.available(0, 2));
  EXPECT_FALSE(table.available(1, 3));
  EXPECT_FALSE(table.available(1, 0));
  EXPECT_FALSE(table.available(11, 2));
}

// An instrument that answers, and remembers what it was asked.
class FakeInstrument : public InstrumentDevice {
 public:
  // Keeps a reference to the caller's log, which must outlive the instrument.
  explicit FakeInstrument(std::vector<std::string>& log) : log_(log) {}
  // Each override logs its call first, then returns a value that reads as success.
  bool connect() override { return log("Connect"), true; }
  int SetBlockSize(int) override { return log("SetBlockSize"), 1; }
  void SetMode(uint16_t) override { log("SetMode"); }
  int Read(uint8_t*, int, uint8_t, int) override { return log("Read"), 0; }
  void Halt() override { log("Halt"); }
  void CloseDevice() override { log("CloseDevice"); }

 private:
  void log(const char* call) { log_.push_back(call); }
  std::vector<std::string>& log_;
};

// With no instrument set, connectDevice leaves DevicePresent false, yet instrument() still answers
// with calls that fail: a negative block size, and -1 from Read.
TEST(Device, WithoutAnInstrumentNothingIsPresent) {
  setInstrument(nullptr);
  connectDevice();
  EXPECT_FALSE(DevicePresent);
  EXPECT_LT(instrument().SetBlockSize(kDeviceBlockSize), 0);
  uint8_t buffer[16];
  EXPECT_EQ(instrument().Read(buffer, sizeof buffer, 1, 0), -1);
}

TEST(Device, ConnectReleasesThePreviousConnectionFirst) {
  std::vector<std::string> log;
  setInstrument(std::make_unique<FakeInstrument>(log));
  connectDevice();
  EXPECT_TRUE(DevicePresent);
  connectDevice();
  EXPECT_TRUE(DevicePresent);
  // Each connectDevice closes before it connects, even on the first call. Replacing the instrument
  // with nullptr closes the old one and clears DevicePresent.
  EXPECT_EQ(log, (std::vector<std::string>{"CloseDevice", "Connect", "CloseDevice", "Connect"}));
  setInstrument(nullptr);
  EXPECT_FALSE(DevicePresent);
  EXPECT_EQ(log.back(), "CloseDevice");
}

// The input mask goes in the high byte and 0x01 in the low byte: mask 0x12 gives 0x1201.
TEST(Device, ModeWords) {
  EXPECT_EQ(modeStart(0b00010010), 0x1201);  // inputs 2 and 5
  EXPECT_EQ(modeStart(0xFF), 0xFF01);
}

}  // namespace
