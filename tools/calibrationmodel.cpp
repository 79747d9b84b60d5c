/*
 * Holds the calibration window's logic over four caller-owned grids and the shared code and
 * voltage tables. selectRange sets range_, topVolts_, codesPerVolt_ and calibratable_, which every
 * later reading, capture, build and curve uses; until it runs, range_ is 0 and no line is
 * calibratable. A reading stored by setReading flows through rawCode into the text helpers and the
 * grid captures. Points parses the current grid for build and curveFor, and exportGrids steps
 * selectRange through each exported entry with busy set, then restores the selection.
 */
#include "tools/calibrationmodel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "acquisition/ranges.h"
#include "common/numbertext.h"
#include "view/oscmodel.h"
#include "recording/formatfloat.h"

namespace {

// The widest range's volts get one decimal, the others four: a code of
// 0..150 V is 0.6 V, of 0..15 V 0.06 V.
constexpr int kCoarseEntry = 1;

// Where suggested reference voltages lie in a fresh grid, as parts of the
// range's span: 1, 5, 10 and 14 V in 0..15 V.
constexpr double kSuggestedReferences[] = {1.0 / 15, 1.0 / 3, 2.0 / 3, 14.0 / 15};

// Pixels kept free between the plotted points and every edge of the paint box.
constexpr double kCurveInset = 3;

// Only spaces and tabs count as blank; an empty text is blank too, as all_of over no characters is
// true.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// Row 0 is the header and is not looked at.
bool gridIsEmpty(const GridCells& grid) {
  for (int row = 1; row < grid.RowCount(); ++row)
    for (int col = 0; col < grid.ColCount(); ++col)
      if (!isBlank(grid.Text(col, row))) return false;
  return true;
}

// Scales values lo..hi onto pixels from..to.
double scaled(double value, double lo, double hi, double from, double to) {
  // A span of zero or less puts every value at `from` instead of dividing by zero; otherwise
  // scaled(5, 0, 10, 3, 197) = 3 + 0.5 * 194 = 100.
  if (hi <= lo) return from;
  return from + (value - lo) / (hi - lo) * (to - from);
}

// Writes `text` to `path` through a temporary file, so that a failure
// leaves no half file over an earlier export.
std::string writeWhole(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    // The stream lives in its own block so the temporary is closed before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // Catches a failed open, write or flush alike; the temporary is removed so nothing is left
    // behind.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return "Не удалось записать файл " + path.string();
    }
  }
  std::error_code error;
  // Replaces an earlier export of the same name only after the whole text is on disk.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return "Не удалось записать файл " + path.string();
  }
  // An empty text means success; exportGrids stops at the first non-empty one.
  return "";
}

}  // namespace

CalibrationModel::CalibrationModel(std::array<GridCells*, kCalibrationGrids> grids, const RangeDescriptors& table,
                                   CodeTableArray& codes, VoltageTableArray& volts)
    : grids_(grids), table_(table), codes_(codes), volts_(volts) {
  // Only widens each grid, to the reference column plus one per line and a header plus one row, so
  // later indexing of columns 0..8 and row 1 stays inside; a larger grid keeps its size.
  for (GridCells* grid : grids_) {
    if (grid->ColCount() < kCalibrationCols) grid->setColCount(kCalibrationCols);
    if (grid->RowCount() < 2) grid->SetRowCount(2);
  }
}

int CalibrationModel::entryCount() const { return std::min<int>(std::min<int>(table_.count, kMaxRanges), kCalibrationGrids); }

std::string CalibrationModel::entryCaption(int entry) const {
  return rangeCaption(table_.Bottom(entry), table_.Top(entry)) + " В";
}

void CalibrationModel::selectRange(int entry) {
  range_ = std::clamp(entry, 0, kCalibrationGrids - 1);
  // Bounds are in hundredths of a volt: a range 0..1500 gives topVolts_ 15 and codesPerVolt_ 255 /
  // 15 = 17; a zero span gives 0.
  topVolts_ = table_.Top(range_) / 100.0;
  const double span = (double(table_.Top(range_)) - table_.Bottom(range_)) / 100.0;
  codesPerVolt_ = span != 0 ? 255.0 / span : 0;
  calibratable_ = calibratableLines(table_, range_);
  GridCells& grid = currentGrid();
  // Only a visible range's untouched grid gets suggestions, and not during an export.
  if (!busy && gridIsEmpty(grid) && range_ < entryCount()) suggestReferences(grid, range_);
  // Runs on every selection, so readings typed into a line the range cannot use are lost.
  for (int line = 0; line < kInputLines; ++line) {
    if (calibratable_[size_t(line)]) continue;
    for (int row = 1; row < grid.RowCount(); ++row) grid.SetText(line + 1, row, "");
  }
}

void CalibrationModel::suggestReferences(GridCells& grid, int entry) const {
  const double bottom = table_.Bottom(entry) / 100.0, span = (table_.Top(entry) - table_.Bottom(entry)) / 100.0;
  // Resets the grid to the header plus one row per suggestion, filling only the reference column:
  // 1, 5, 10 and 14 V for 0..15 V.
  grid.SetRowCount(1 + int(std::size(kSuggestedReferences)));
  int row = 1;
  for (double part : kSuggestedReferences) grid.SetText(0, row++, formatFloat("0.##", bottom + part * span));
}

bool CalibrationModel::calibratable(int lineIndex) const {
  return lineIndex >= 0 && lineIndex < kInputLines && calibratable_[size_t(lineIndex)];
}

// --- Readings ---

std::optional<uint8_t> CalibrationModel::rawCode(int lineIndex) const {
  // Nothing before the first setReading or for a line that reading did not see.
  if (!calibratable(lineIndex) || !reading_ || !reading_->seen[size_t(lineIndex)]) return std::nullopt;
  return reading_->code[size_t(lineIndex)];
}

std::string CalibrationModel::voltsText(double volts) const {
  return formatFloat(range_ == kCoarseEntry ? "0.0" : "0.0000", volts);
}

std::string CalibrationModel::readingText(int lineIndex) const {
  const std::optional<uint8_t> raw = rawCode(lineIndex);
  return raw ? voltsText(voltageOfCode(table_.Bottom(range_), table_.Top(range_), *raw)) : std::string();
}

std::string CalibrationModel::nominalText(int lineIndex, bool codes) const {
  const std::optional<uint8_t> raw = rawCode(lineIndex);
  if (!raw) return "..";
  return codes ? std::to_string(*raw) : readingText(lineIndex);
}

std::string CalibrationModel::tableText(int lineIndex, bool codes) const {
  const std::optional<uint8_t> raw = rawCode(lineIndex);
  if (!raw) return "..";
  // The raw code indexes this line's table of the selected range, showing what that table maps the
  // current reading to.
  if (codes) return std::to_string(codes_[size_t(range_)][size_t(lineIndex)][*raw]);
  return voltsText(volts_[size_t(range_)][size_t(lineIndex)][*raw]);
}

// --- Grid commands ---

void CalibrationModel::captureCell(int col, int row) {
  GridCells& grid = currentGrid();
  // Column 0 is the reference and has no line to read.
  if (col < 1 || col >= kCalibrationCols || row < 1 || row >= grid.RowCount()) return;
  // A row without a reference or an unread line leaves the cell as it was.
  if (isBlank(grid.Text(0, row)) || !rawCode(col - 1)) return;
  grid.SetText(col, row, readingText(col - 1));
}

void CalibrationModel::captureRow(int col, int row, bool allEqual) {
  GridCells& grid = currentGrid();
  if (row < 1 || row >= grid.RowCount() || isBlank(grid.Text(0, row))) return;
  // Every line on one source: the reading of the current column's line (the
  // first line's from the reference column).
  const int sourceLine = std::clamp(col, 1, kInputLines) - 1;
  for (int line = 0; line < kInputLines; ++line) {
    if (!calibratable(line)) continue;
    const std::string text = readingText(allEqual ? sourceLine : line);
    // An unread line keeps the cell's earlier text.
    if (!text.empty()) grid.SetText(line + 1, row, text);
  }
}

int CalibrationModel::AddLine(int row) {
  GridCells& grid = currentGrid();
  // RowCount itself is allowed and appends at the end; with a header and two rows, AddLine(1)
  // copies row 2 to 3 and 1 to 2, then clears row 1.
  row = std::clamp(row, 1, grid.RowCount());
  grid.SetRowCount(grid.RowCount() + 1);
  for (int r = grid.RowCount() - 1; r > row; --r)
    for (int col = 0; col < grid.ColCount(); ++col) {
      grid.SetText(col, r, grid.Text(col, r - 1));
      // Values move with the texts so each cell's stored value stays with its text.
      grid.SetValue(col, r, grid.Value(col, r - 1));
    }
  grid.clearRow(row);
  return row;
}

std::vector<CalibrationPoint> CalibrationModel::Points() const {
  const GridCells& grid = *grids_[size_t(range_)];
  std::vector<CalibrationPoint> points;
  // Every row becomes a point, blank ones included, in grid order; build expects rising
  // references.
  for (int row = 1; row < grid.RowCount(); ++row) {
    CalibrationPoint p;
    p.reference = readNumberText(grid.Text(0, row));
    for (int line = 0; line < kInputLines; ++line) p.measured[size_t(line)] = readNumberText(grid.Text(line + 1, row));
    points.push_back(p);
  }
  return points;
}

CalibrationOutcome CalibrationModel::build() {
  // While busy the outcome stays Skipped and no table changes.
  if (busy) return {};
  return buildCalibrationTables(Points(), range_, calibratable_, table_, codes_, volts_);
}

// --- Curve ---

CalibrationModel::Curve CalibrationModel::curveFor(int col, int row, bool allEqual, int width, int height) const {
  Curve curve;
  // With allEqual, column 0 stays 0 and the next check draws nothing.
  const int chosen = col == 0 && !allEqual ? 1 : col;
  const std::vector<CalibrationPoint> points = Points();
  if (chosen < 1 || chosen > kInputLines || !calibratable(chosen - 1) || points.size() < 2) return curve;
  const size_t line = size_t(chosen - 1);
  double xLo = points[0].measured[line], xHi = xLo, yLo = points[0].reference, yHi = yLo;
  for (const CalibrationPoint& p : points) {
    xLo = std::min(xLo, p.measured[line]);
    xHi = std::max(xHi, p.measured[line]);
    yLo = std::min(yLo, p.reference);
    yHi = std::max(yHi, p.reference);
  }
  // Both axes reach at least the range's top, while their low ends stay at the smallest point.
  xHi = std::max(xHi, topVolts_);
  yHi = std::max(yHi, topVolts_);
  for (const CalibrationPoint& p : points)
    curve.points.push_back({scaled(p.measured[line], xLo, xHi, kCurveInset, width - kCurveInset),
                            scaled(p.reference, yLo, yHi, height - kCurveInset, kCurveInset)});
  curve.drawn = true;
  // Grid row 1 is point 0, so the index is row - 1; a header or out-of-range row marks none.
  curve.current = row >= 1 && row <= int(points.size()) ? row - 1 : -1;
  // The palette is indexed by the 1-based line number.
  curve.color = kDefaultPalette[size_t(chosen)];
  return curve;
}

// --- Exports ---

std::optional<std::string> CalibrationModel::exportText(int entry) const {
  const GridCells& grid = *grids_[size_t(entry)];
  bool firstRowHolds = false;
  // Uses empty(), not isBlank, so a cell of spaces in row 1 counts as content.
  for (int col = 0; col < kCalibrationCols; ++col) firstRowHolds = firstRowHolds || !grid.Text(col, 1).empty();
  // Only a grid of header plus one empty row is skipped; one with more rows exports even if they
  // are blank.
  if (grid.RowCount() <= 2 && !firstRowHolds) return std::nullopt;
  std::string text;
  for (int row = 1; row < grid.RowCount(); ++row) {
    std::array<std::string, kCalibrationCols> cells;
    for (int col = 0; col < kCalibrationCols; ++col) cells[size_t(col)] = grid.Text(col, row);
    text += calibrationFileLine(cells);
  }
  return text;
}

std::string CalibrationModel::exportGrids(const std::string& folder) {
  const int selected = range_;
  const bool wasBusy = busy;
  // busy keeps selectRange from suggesting references into grids being written.
  busy = true;
  std::string problem;
  std::error_code error;
  // A folder that cannot be made is not reported here; the first write then fails.
  std::filesystem::create_directories(folder, error);
  for (int entry = 0; entry < kCalibrationGrids && problem.empty(); ++entry) {
    const std::optional<std::string> name = calibrationFileName(table_, entry, entryCount());
    if (!name) continue;
    selectRange(entry);  // empties the columns of lines the range has not
    if (const std::optional<std::string> text = exportText(entry))
      problem = writeWhole(std::filesystem::path(folder) / *name, *text);
  }
  // Reapplies the original range's state and column clearing while busy is still set, so no
  // suggestions appear.
  selectRange(selected);
  busy = wasBusy;
  return problem;
}
