// The calibration window TCalibrateForm without its widgets: four grids of
// points (one per range the selector offers), the selected range, the live
// readings of the eight lines, capturing them into the grid, inserting
// rows, building the conversion tables, the curve's geometry and the
// ".cal" exports. The window draws it and forwards its controls' events.
//
// A grid, row 0 the header:
//
//   col 0          col 1 .. col 8
//   reference V    what line 1 .. 8 showed at it (nominal volts of its raw
//                  code); empty for a line the range cannot be used on
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/calibration.h"
#include "acquisition/voltmeter.h"
#include "common/gridcells.h"
#include "recording/channels.h"

constexpr int kCalibrationCols = 1 + kInputLines;

class CalibrationModel {
 public:
  // grids[entry] is the grid of selector entry 0..3.
  CalibrationModel(std::array<GridCells*, kCalibrationGrids> grids, const RangeDescriptors& table = RangeTable,
                   CodeTableArray& codes = CodeTable, VoltageTableArray& volts = VoltageTable);

  // --- The range selector (ComboBox1) ---
  // The ranges offered: those of the range table, as many as there are grids.
  int entryCount() const;
  std::string entryCaption(int entry) const;
  // ComboBox1Change: the range, its top and codes per volt, the entry's grid
  // as the current one, and the columns of lines the range cannot be used
  // on cleared. A grid never filled gets suggested reference voltages
  // (not while Busy: an export does not make points up).
  void selectRange(int entry);
  int Range() const { return range_; }
  double topVolts() const { return topVolts_; }
  double codesPerVolt() const { return codesPerVolt_; }
  GridCells& currentGrid() { return *grids_[size_t(range_)]; }
  const GridCells& Grid(int entry) const { return *grids_[size_t(entry)]; }
  // Line index 0..7 can be calibrated in the selected range.
  bool calibratable(int lineIndex) const;

  // --- Live readings ---
  void setReading(const LineCodes& codes) { reading_ = codes; }
  // The line's raw code, when it is calibratable and was read.
  std::optional<uint8_t> rawCode(int lineIndex) const;
  // The two labels of a line (Label11.. and Label2..): the nominal voltage
  // of the raw code and the voltage table's entry, or with `codes` the raw
  // code and the code table's entry; ".." for a line that is not read.
  std::string nominalText(int lineIndex, bool codes) const;
  std::string tableText(int lineIndex, bool codes) const;

  // --- Grid commands ---
  // Button2: the cell (col >= 1, row >= 1, reference not empty) takes its
  // line's reading.
  void captureCell(int col, int row);
  // Button3: every calibratable line of the row takes its own reading, or
  // with `allEqual` the reading of the current column's line.
  void captureRow(int col, int row, bool allEqual);
  // AddLine: an empty row inserted at `row`; returns the row to make current.
  int AddLine(int row);
  // Button4: the tables of the selected range from the current grid.
  // Nothing while Busy.
  CalibrationOutcome build();
  std::vector<CalibrationPoint> Points() const;
  bool busy = false;

  // --- The curve (PaintBox1) ---
  struct Curve {
    bool drawn = false;
    std::vector<std::array<double, 2>> points;  // pixels, one per grid row 1..
    int current = -1;                           // index of the current row's point
    TColor color = 0;                           // the line's default colour
  };
  // For the current cell: the chosen column (col, or line 1 for the
  // reference column unless all lines are taken alike) plotted measured on
  // x against reference on y, each from its least to its greatest value
  // (the greatest at least the range's top), 3 pixels in from the edges.
  Curve curveFor(int col, int row, bool allEqual, int width, int height) const;

  // --- Exports ---
  // Writes every exported grid into `folder` (each file whole or not at
  // all); "" or what went wrong. The selected range stays.
  std::string exportGrids(const std::string& folder);
  // The text of an exported grid; nothing when the grid holds no point.
  std::optional<std::string> exportText(int entry) const;

 private:
  std::string voltsText(double volts) const;
  std::string readingText(int lineIndex) const;
  void suggestReferences(GridCells& grid, int entry) const;

  std::array<GridCells*, kCalibrationGrids> grids_;
  const RangeDescriptors& table_;
  CodeTableArray& codes_;
  VoltageTableArray& volts_;
  int range_ = 0;
  double topVolts_ = 0;
  double codesPerVolt_ = 0;
  std::array<bool, kInputLines> calibratable_{};
  std::optional<LineCodes> reading_;
};
