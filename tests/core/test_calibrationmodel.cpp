// The calibration window's model on plain grids: choosing a range, the
// readings, capturing, inserting rows, building from the grid, the curve's
// geometry and the exports.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tools/calibrationmodel.h"
#include "tests/support/rangetables.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

namespace {

struct Fixture {
  std::array<GridCells, kCalibrationGrids> cells{GridCells(1, 1), GridCells(1, 1), GridCells(1, 1), GridCells(1, 1)};
  RangeDescriptors table;
  std::unique_ptr<CodeTableArray> codes = std::make_unique<CodeTableArray>();
  std::unique_ptr<VoltageTableArray> volts = std::make_unique<VoltageTableArray>();
  CalibrationModel model;

  explicit Fixture(const RangeDescriptors& t = twoRanges())
      : table(t), model({&cells[0], &cells[1], &cells[2], &cells[3]}, table, *codes, *volts) {
    model.selectRange(0);
  }
  // Every line reads raw code `code` (line index i reads code + i).
  void read(int code, int step = 0) {
    LineCodes r;
    for (int i = 0; i < kInputLines; ++i) {
      r.seen[size_t(i)] = true;
      r.code[size_t(i)] = uint8_t(code + step * i);
    }
    model.setReading(r);
  }
  GridCells& grid() { return model.currentGrid(); }
};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// A fresh grid suggests references through the range; a range that cannot
// be used on a line empties that line's column.
TEST(CalibrationModel, ChoosingARange) {
  Fixture f;
  EXPECT_EQ(f.model.entryCount(), 2);
  EXPECT_EQ(f.model.entryCaption(1), "0..150 В");
  EXPECT_EQ(f.grid().RowCount(), 5);
  EXPECT_EQ(f.grid().Text(0, 1), "1");
  EXPECT_EQ(f.grid().Text(0, 4), "14");
  EXPECT_DOUBLE_EQ(f.model.codesPerVolt(), 17.0);
  f.cells[1].SetRowCount(3);
  f.cells[1].SetText(0, 1, "10");
  f.cells[1].SetText(3, 1, "9.9");  // line 3 has no 0..150 V
  f.cells[1].SetText(2, 1, "10.1");
  f.model.selectRange(1);
  EXPECT_EQ(&f.model.currentGrid(), &f.cells[1]);
  EXPECT_DOUBLE_EQ(f.model.topVolts(), 150.0);
  EXPECT_EQ(f.cells[1].Text(0, 1), "10");  // a grid with points keeps them
  EXPECT_EQ(f.cells[1].Text(3, 1), "");
  EXPECT_EQ(f.cells[1].Text(2, 1), "10.1");
  EXPECT_TRUE(f.model.calibratable(1));
  EXPECT_FALSE(f.model.calibratable(2));
}

TEST(CalibrationModel, readingLabels) {
  Fixture f;
  for (auto& line : (*f.volts)[0]) line[17] = 14.0f;
  (*f.codes)[0][0][17] = 16;
  f.read(17);
  EXPECT_EQ(f.model.nominalText(0, false), "14.0000");  // code 17 of 0..15 V
  EXPECT_EQ(f.model.tableText(0, false), "14.0000");
  EXPECT_EQ(f.model.nominalText(0, true), "17");
  EXPECT_EQ(f.model.tableText(0, true), "16");
  f.model.selectRange(1);
  EXPECT_EQ(f.model.nominalText(0, false), "140.0");  // one decimal in 0..150 V
  EXPECT_EQ(f.model.nominalText(2, false), "..");     // line 3 is not read in 0..150 V
  EXPECT_EQ(f.model.tableText(2, true), "..");
}

TEST(CalibrationModel, Capturing) {
  Fixture f;
  f.read(100, 1);  // line 1 reads 100, line 2 101 ...
  f.model.captureCell(2, 1);
  EXPECT_EQ(f.grid().Text(2, 1), "9.0588");  // code 101
  f.model.captureCell(0, 1);                 // the reference column takes nothing
  EXPECT_EQ(f.grid().Text(0, 1), "1");
  f.grid().SetText(0, 2, "");
  f.model.captureCell(1, 2);  // no reference in the row
  EXPECT_EQ(f.grid().Text(1, 2), "");
  f.model.captureRow(1, 2, false);
  EXPECT_EQ(f.grid().Text(1, 2), "");

  f.model.captureRow(3, 3, false);
  for (int col = 1; col <= kInputLines; ++col)
    EXPECT_EQ(f.grid().Text(col, 3), f.model.nominalText(col - 1, false)) << col;
  f.model.captureRow(3, 4, true);  // every line takes line 3's reading
  for (int col = 1; col <= kInputLines; ++col) EXPECT_EQ(f.grid().Text(col, 4), "9.0000") << col;

  f.model.selectRange(1);  // only lines 1 and 2 in 0..150 V
  f.grid().SetRowCount(2);
  f.grid().SetText(0, 1, "50");
  f.model.captureRow(3, 1, true);  // line 3 is not read in this range: nothing to copy
  EXPECT_EQ(f.grid().Text(1, 1), "");
  f.model.captureRow(1, 1, true);
  EXPECT_EQ(f.grid().Text(1, 1), "91.2");  // code 100 of 0..150 V
  EXPECT_EQ(f.grid().Text(2, 1), "91.2");
  EXPECT_EQ(f.grid().Text(3, 1), "");
  f.model.captureCell(3, 1);
  EXPECT_EQ(f.grid().Text(3, 1), "");
}

TEST(CalibrationModel, AddLineInsertsAnEmptyRowAtTheCursor) {
  Fixture f;
  f.grid().SetText(5, 2, "x");
  EXPECT_EQ(f.model.AddLine(2), 2);
  EXPECT_EQ(f.grid().RowCount(), 6);
  EXPECT_EQ(f.grid().Text(0, 1), "1");
  EXPECT_EQ(f.grid().Text(0, 2), "");
  EXPECT_EQ(f.grid().Text(0, 3), "5");
  EXPECT_EQ(f.grid().Text(5, 3), "x");
  EXPECT_EQ(f.grid().Text(0, 5), "14");
  EXPECT_EQ(f.model.AddLine(0), 1);  // not above the header
  EXPECT_EQ(f.grid().Text(0, 2), "1");
}

TEST(CalibrationModel, BuildingFromTheGrid) {
  Fixture f;
  f.grid().SetRowCount(2);
  EXPECT_EQ(f.model.build().kind, CalibrationOutcome::TooFewPoints);
  f.grid().SetRowCount(3);
  f.grid().SetText(0, 1, "1");
  f.grid().SetText(0, 2, "10");
  for (int col = 1; col <= kInputLines; ++col) {
    f.grid().SetText(col, 1, "1,1");  // a comma reads as the decimal separator
    f.grid().SetText(col, 2, "9.8");
  }
  f.model.busy = true;
  EXPECT_EQ(f.model.build().kind, CalibrationOutcome::Skipped);
  f.model.busy = false;
  EXPECT_EQ(f.model.build().kind, CalibrationOutcome::Built);
  EXPECT_EQ((*f.codes)[0][7][88], codeOfVoltage(0, 1500, 10.0));
  f.grid().SetText(4, 2, "1.1");  // line 4 read the same at both points
  const CalibrationOutcome outcome = f.model.build();
  EXPECT_EQ(outcome.kind, CalibrationOutcome::EqualReadings);
  EXPECT_EQ(outcome.point, 1);
  EXPECT_EQ(outcome.line, 3);
}

TEST(CalibrationModel, CurveGeometry) {
  Fixture f;
  f.grid().SetText(1, 1, "1.5");
  f.grid().SetText(1, 2, "5");
  f.grid().SetText(1, 3, "10");
  f.grid().SetText(1, 4, "14.5");
  // Measured 1.5..15 (the top) across 3..103, references 1..15 from 203 up to 3.
  CalibrationModel::Curve c = f.model.curveFor(0, 2, false, 106, 206);
  ASSERT_TRUE(c.drawn);
  ASSERT_EQ(c.points.size(), 4u);
  EXPECT_DOUBLE_EQ(c.points[0][0], 3);
  EXPECT_DOUBLE_EQ(c.points[0][1], 203);
  EXPECT_NEAR(c.points[3][0], 3 + 13.0 / 13.5 * 100, 1e-9);
  EXPECT_NEAR(c.points[3][1], 203 - 13.0 / 14 * 200, 1e-9);
  EXPECT_EQ(c.current, 1);
  EXPECT_EQ(c.color, kDefaultPalette[1]);
  EXPECT_FALSE(f.model.curveFor(0, 1, true, 100, 100).drawn);  // every line alike: the reference column is no line
  f.model.selectRange(1);
  EXPECT_FALSE(f.model.curveFor(3, 1, false, 100, 100).drawn);  // line 3 has no 0..150 V
}

// Version 102 writes one file per range, named from its bounds; version 101
// the fixed names. Lines of lines that are not calibrated end in empty
// fields.
TEST(CalibrationModel, Exports) {
  Fixture f;
  f.grid().SetText(1, 1, "1.1000");
  f.model.selectRange(1);
  f.grid().SetRowCount(2);
  f.grid().SetText(0, 1, "100");
  f.grid().SetText(1, 1, "98.8");
  f.grid().SetText(5, 1, "stale");  // line 5 has no 0..150 V: not exported
  TempDir dir;
  EXPECT_EQ(f.model.exportGrids(dir.path().string()), "");
  EXPECT_EQ(f.model.Range(), 1);  // the selected range stays
  EXPECT_EQ(fileText(dir.file("0_15000.cal")), "100, 98.8, , , , , , , \r\n");
  const std::string first = fileText(dir.file("0_1500.cal"));
  EXPECT_EQ(first.substr(0, first.find('\n') + 1), "1, 1.1000, , , , , , , \r\n");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 4);
  EXPECT_FALSE(std::filesystem::exists(dir.file("0_3.cal")));

  Fixture old(twoRanges(101));
  TempDir oldDir;
  EXPECT_EQ(old.model.exportGrids(oldDir.path().string()), "");
  EXPECT_TRUE(std::filesystem::exists(oldDir.file("0_15.cal")));
  EXPECT_FALSE(std::filesystem::exists(oldDir.file("0_150.cal")));  // its grid holds no point
  EXPECT_FALSE(std::filesystem::exists(oldDir.file("0_02.cal")));   // two entries: no fourth name

  // A folder that cannot be written: the reason, and no file.
  EXPECT_NE(f.model.exportGrids("/proc/korvid-no-such-folder"), "");
}
