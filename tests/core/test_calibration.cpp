// Building the conversion tables from calibration points, and the names and
// lines of the ".cal" exports.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tools/calibration.h"
#include "tests/support/rangetables.h"

namespace {

CalibrationPoint point(double reference, double measured) {
  CalibrationPoint p;
  p.reference = reference;
  p.measured.fill(measured);
  return p;
}

std::array<bool, kInputLines> allLines() {
  std::array<bool, kInputLines> all;
  all.fill(true);
  return all;
}

// Tables filled with a value no build writes, so that what was left alone
// shows.
struct Tables {
  std::unique_ptr<CodeTableArray> codes = std::make_unique<CodeTableArray>();
  std::unique_ptr<VoltageTableArray> volts = std::make_unique<VoltageTableArray>();
  Tables() {
    for (auto& range : *codes)
      for (auto& line : range) line.fill(0xAA);
    for (auto& range : *volts)
      for (auto& line : range) line.fill(-999.0f);
  }
  CalibrationOutcome build(const std::vector<CalibrationPoint>& points, int range = 0,
                           std::array<bool, kInputLines> lines = allLines(), const RangeDescriptors& t = twoRanges()) {
    return buildCalibrationTables(points, range, lines, t, *codes, *volts);
  }
  bool untouched(int range, int line) const {
    for (int k = 0; k < 256; ++k)
      if ((*codes)[size_t(range)][size_t(line)][size_t(k)] != 0xAA ||
          (*volts)[size_t(range)][size_t(line)][size_t(k)] != -999.0f)
        return false;
    return true;
  }
};

}  // namespace

// 1 V read as 1.1 V and 10 V read as 9.8 V: between the points every raw
// code is corrected along the line of slope 9 / 8.7, and the codes beyond
// the points copy the end points, so every code of the line is written.
TEST(Calibration, TwoPointsFillEveryCode) {
  Tables t;
  const CalibrationOutcome outcome = t.build({point(1.0, 1.1), point(10.0, 9.8)});
  ASSERT_EQ(outcome.kind, CalibrationOutcome::Built);
  EXPECT_FALSE(outcome.showError());
  const auto& codes = (*t.codes)[0][2];
  const auto& volts = (*t.volts)[0][2];
  // code(1.1) = 236.3 -> 236, the pair starts one below; code(9.8) = 88.4 -> 88.
  const int ka = 235, kb = 88;
  const double slope = 9.0 / 8.7, offset = 1.0 - slope * 1.1;
  for (int k = 0; k < 256; ++k) {
    const int from = std::clamp(k, kb, ka);
    const double corrected = offset + slope * (15.0 - from * 15.0 / 255.0);
    EXPECT_EQ(codes[size_t(k)], std::lround((15.0 - corrected) * 17.0)) << k;
    EXPECT_NEAR(volts[size_t(k)], 1.0 + 9.0 * (from - ka) / double(kb - ka), 1e-5) << k;
  }
  // The corrected codes of the points are the references' codes.
  EXPECT_EQ(codes[88], codeOfVoltage(0, 1500, 10.0));
  EXPECT_EQ(codes[235], codes[255]);
  EXPECT_EQ(codes[0], codes[88]);
  // The other range is not this build's.
  EXPECT_TRUE(t.untouched(1, 2));
}

TEST(Calibration, OnePointShowsTheErrorAndChangesNothing) {
  Tables t;
  const CalibrationOutcome outcome = t.build({point(5.0, 5.2)});
  EXPECT_EQ(outcome.kind, CalibrationOutcome::TooFewPoints);
  EXPECT_TRUE(outcome.showError());
  for (int line = 0; line < kInputLines; ++line) EXPECT_TRUE(t.untouched(0, line));
}

// Building stops at the first pair a line read alike: lines before it are
// built, the line itself keeps what its earlier pairs wrote, later lines
// are untouched.
TEST(Calibration, EqualReadingsStopTheBuild) {
  Tables t;
  std::vector<CalibrationPoint> points{point(1, 1.0), point(5, 5.0), point(10, 10.0)};
  points[2].measured[3] = 5.0;  // line 4 read 5 V at 5 V and at 10 V
  const CalibrationOutcome outcome = t.build(points);
  EXPECT_EQ(outcome.kind, CalibrationOutcome::EqualReadings);
  EXPECT_TRUE(outcome.showError());
  EXPECT_EQ(outcome.point, 2);
  EXPECT_EQ(outcome.line, 3);
  EXPECT_FALSE(t.untouched(0, 2));
  EXPECT_EQ((*t.codes)[0][2][0], codeOfVoltage(0, 1500, 10.0));  // line 3 complete
  // Line 4's first pair was written: the codes below 1 V copy the code one
  // below the point's own, where the pair starts. Its last pair was not.
  EXPECT_EQ((*t.codes)[0][3][255], codeOfVoltage(0, 1500, 1.0) - 1);
  EXPECT_EQ((*t.codes)[0][3][0], 0xAA);
  EXPECT_TRUE(t.untouched(0, 4));
}

// The rules around the points, as a table: what each pair writes.
TEST(Calibration, WhatABuildWrites) {
  struct Case {
    const char* what;
    uint16_t version;
    std::vector<CalibrationPoint> points;
    CalibrationOutcome::Kind kind;
    bool lineWritten;
  };
  const Case cases[] = {
      {"an instrument of version 101 builds nothing", 101, {point(1, 1.1), point(10, 9.8)}, CalibrationOutcome::Skipped,
       false},
      {"a pair read falling writes nothing", 102, {point(1, 9.8), point(10, 1.1)}, CalibrationOutcome::Built, false},
      {"readings beyond the range count as its edges", 102, {point(-1, -2.0), point(16, 17.0)},
       CalibrationOutcome::Built, true},
  };
  for (const Case& c : cases) {
    Tables t;
    EXPECT_EQ(t.build(c.points, 0, allLines(), twoRanges(c.version)).kind, c.kind) << c.what;
    EXPECT_EQ(!t.untouched(0, 0), c.lineWritten) << c.what;
  }
}

TEST(Calibration, OnlyCalibratableLinesAreBuilt) {
  const RangeDescriptors table = twoRanges();
  const std::array<bool, kInputLines> lines = calibratableLines(table, 1);
  EXPECT_EQ(lines, (std::array<bool, kInputLines>{true, true, false, false, false, false, false, false}));
  Tables t;
  ASSERT_EQ(t.build({point(10, 11), point(100, 98)}, 1, lines).kind, CalibrationOutcome::Built);
  EXPECT_FALSE(t.untouched(1, 1));
  EXPECT_TRUE(t.untouched(1, 2));
}

// Version 101 exports fixed names (the fourth only when the selector has
// more than two entries); version 102 one file per range of the table.
TEST(Calibration, ExportNames) {
  auto names = [](const RangeDescriptors& table, int selectorEntries) {
    std::vector<std::string> out;
    for (int entry = 0; entry < kCalibrationGrids; ++entry)
      if (auto name = calibrationFileName(table, entry, selectorEntries)) out.push_back(*name);
    return out;
  };
  EXPECT_EQ(names(twoRanges(101), 4), (std::vector<std::string>{"0_15.cal", "0_150.cal", "0_3.cal", "0_02.cal"}));
  EXPECT_EQ(names(twoRanges(101), 2), (std::vector<std::string>{"0_15.cal", "0_150.cal", "0_3.cal"}));
  EXPECT_EQ(names(twoRanges(102), 2), (std::vector<std::string>{"0_1500.cal", "0_15000.cal"}));
  RangeDescriptors negative = twoRanges();
  negative.bottoms[1] = -150;
  negative.tops[1] = 150;
  EXPECT_EQ(calibrationFileName(negative, 1, 2), "-150_150.cal");
}

TEST(Calibration, FileLinesKeepEmptyCells) {
  EXPECT_EQ(calibrationFileLine({"1", "1.1000", "0.9800", "", "", "", "", "", ""}),
            "1, 1.1000, 0.9800, , , , , , \r\n");
}
