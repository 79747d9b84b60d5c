// The contents of a TmyGrid without the widget: a text per cell and, beside
// it, one integer per row in every column. Row 0 is the header. Models that
// work on a grid (the channel table, marker lists, calibration points) take a
// GridCells, so tests drive them without a window.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GridCells {
 public:
  GridCells(int colCount, int rowCount);

  int ColCount() const { return int(texts_.size()); }
  int RowCount() const { return rowCount_; }
  void setColCount(int count);
  void SetRowCount(int count);

  // "" outside the grid.
  const std::string& Text(int col, int row) const;
  void SetText(int col, int row, const std::string& utf8);  // ignored outside
  // 0 for a row the column does not hold (never set, or outside the grid).
  int32_t Value(int col, int row) const;
  void SetValue(int col, int row, int32_t value);
  // Text and value of every column of the row.
  void clearRow(int row);

  // Told after every change: the cell; (-1, row) a whole row; (-1, -1) all.
  std::function<void(int col, int row)> OnChange;

 private:
  bool inside(int col, int row) const;
  void changed(int col, int row) const;

  int rowCount_;
  std::vector<std::vector<std::string>> texts_;  // [col][row]
  std::vector<std::vector<int32_t>> values_;     // [col][row], grown on demand
};
