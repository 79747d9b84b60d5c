// Calibration of an input range: from measured points to the conversion
// tables, and the ".cal" exports of the points.
//
// A point is a reference voltage applied to the inputs and what each line
// showed at it (the nominal voltage of its raw code). Between two adjacent
// points a and b the line is taken as straight: the raw codes from just
// below a's code to b's code get the corrected code of
//
//   o + s * voltage(k),   s = (Rb - Ra) / (Mb - Ma),   o = Ra - s * Ma
//
// and codes beyond the first and the last point copy the nearest end:
//
//   raw code  255 ........ ka | ka - 1 ..... kb | ..... 0
//             copies of ka    | pair 1           pair 2 ... copies of kb
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/ranges.h"

// Conversion tables are built only for instruments of this descriptor
// version; from the version after 101 on, exports are named from the ranges.
constexpr uint16_t kCalibratedVersion = 102;

struct CalibrationPoint {
  double reference = 0;                         // volts applied
  std::array<double, kInputLines> measured{};   // volts each line showed
};

struct CalibrationOutcome {
  enum Kind {
    Skipped,       // busy, or an instrument whose tables are not built here
    TooFewPoints,  // fewer than two points
    EqualReadings, // two adjacent points that a line read alike
    Built,
  };
  Kind kind = Skipped;
  // For EqualReadings: the later point of the pair (index into the points)
  // and the line index 0..7.
  int point = -1;
  int line = -1;
  bool showError() const { return kind == TooFewPoints || kind == EqualReadings; }
};

// Rebuilds the code and voltage tables of `range` for every line that
// `calibratable` names, from points in order of rising voltage. Stops at the
// first pair a line read alike; what was written up to there stays. A
// measured voltage outside the range counts as the range's edge code.
CalibrationOutcome buildCalibrationTables(const std::vector<CalibrationPoint>& points, int range,
                                          const std::array<bool, kInputLines>& calibratable,
                                          const RangeDescriptors& table, CodeTableArray& codes,
                                          VoltageTableArray& volts);

// Line index 0..7 may be calibrated in the range (its availability byte).
std::array<bool, kInputLines> calibratableLines(const RangeDescriptors& table, int range);

// The grids the calibration window has, one per range it offers.
constexpr int kCalibrationGrids = 4;

// The export's file name of grid `entry` (0..3); nothing when that grid is
// not exported. Descriptor versions after 101 name a file after its range's
// bounds in hundredths ("0_1500.cal"), for the ranges the table has; older
// ones use fixed names, the fourth only when the selector offers more than
// two ranges.
std::optional<std::string> calibrationFileName(const RangeDescriptors& table, int entry, int selectorEntries);

// One grid row as a line of a ".cal" file: the cells of columns 0 to 8 as
// they stand, joined by ", ", ended by CR LF.
std::string calibrationFileLine(const std::array<std::string, 1 + kInputLines>& cells);
