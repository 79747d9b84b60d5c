#include "common/gridcells.h"

#include <algorithm>

namespace {
const std::string kEmpty;
}

GridCells::GridCells(int colCount, int rowCount) : rowCount_(std::max(rowCount, 0)) { setColCount(colCount); }

void GridCells::setColCount(int count) {
  count = std::max(count, 0);
  texts_.resize(size_t(count), std::vector<std::string>(size_t(rowCount_)));
  values_.resize(size_t(count));
  changed(-1, -1);
}

void GridCells::SetRowCount(int count) {
  rowCount_ = std::max(count, 0);
  for (auto& column : texts_) column.resize(size_t(rowCount_));
  for (auto& column : values_)
    if (column.size() > size_t(rowCount_)) column.resize(size_t(rowCount_));
  changed(-1, -1);
}

bool GridCells::inside(int col, int row) const { return col >= 0 && col < ColCount() && row >= 0 && row < rowCount_; }

void GridCells::changed(int col, int row) const {
  if (OnChange) OnChange(col, row);
}

const std::string& GridCells::Text(int col, int row) const {
  return inside(col, row) ? texts_[size_t(col)][size_t(row)] : kEmpty;
}

void GridCells::SetText(int col, int row, const std::string& utf8) {
  if (!inside(col, row)) return;
  texts_[size_t(col)][size_t(row)] = utf8;
  changed(col, row);
}

int32_t GridCells::Value(int col, int row) const {
  if (!inside(col, row)) return 0;
  const auto& column = values_[size_t(col)];
  return size_t(row) < column.size() ? column[size_t(row)] : 0;
}

void GridCells::SetValue(int col, int row, int32_t value) {
  if (!inside(col, row)) return;
  auto& column = values_[size_t(col)];
  if (column.size() <= size_t(row)) column.resize(size_t(row) + 1, 0);
  column[size_t(row)] = value;
  changed(col, row);
}

void GridCells::clearRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  for (int col = 0; col < ColCount(); ++col) {
    texts_[size_t(col)][size_t(row)].clear();
    auto& column = values_[size_t(col)];
    if (size_t(row) < column.size()) column[size_t(row)] = 0;
  }
  changed(-1, row);
}
