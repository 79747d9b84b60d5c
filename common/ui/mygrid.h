// TmyGrid: a table of texts in which every column also holds one integer per
// row. The contents are a GridCells (row 0 is the header, shown as the
// column captions), so the models that fill a grid are tested without it.
//
// Per column the grid knows whether the in-place editor has a button
// (HaveButton), whether there is an editor at all (ReadOnly) and what it
// edits (DataKind). Its owner hooks the events below; OnDrawCell may draw a
// cell itself and clear `defaultDrawing` so that the grid draws nothing.
//
// Cells are addressed as (column, row) with the header as row 0, also in
// Col(), Row() and SetCurrentCell().
#pragma once
#include <QTableView>
#include <functional>
#include <vector>

#include "common/gridcells.h"

class QPainter;
class QStyleOptionViewItem;

enum GridDataKind { dkdate, dkstring, dktime, dkint, dkfloat, dkRow };

struct GridColumn {
  bool HaveButton = false;  // the editor shows a button that fires OnEditButtonClick
  bool ReadOnly = false;    // no in-place editor
  GridDataKind DataKind = dkstring;
};

class TmyGrid : public QTableView {
  Q_OBJECT

 public:
  TmyGrid(int colCount, int rowCount, QWidget* parent = nullptr);
  ~TmyGrid() override;

  GridCells& Cells() { return cells_; }
  const GridCells& Cells() const { return cells_; }
  QString Text(int col, int row) const;
  void SetText(int col, int row, const QString& text);
  int32_t Value(int col, int row) const { return cells_.Value(col, row); }
  void SetValue(int col, int row, int32_t value) { cells_.SetValue(col, row, value); }
  void clearRow(int row) { cells_.clearRow(row); }
  int ColCount() const { return cells_.ColCount(); }
  int RowCount() const { return cells_.RowCount(); }
  void setColCount(int count);
  void SetRowCount(int count);

  GridColumn& Column(int col);  // grows the column list as needed

  int DefaultRowHeight() const;
  void setDefaultRowHeight(int pixels);

  // The current cell; row 0 is the header, so a grid with rows has Row() >= 1.
  int Col() const;
  int Row() const;
  void SetCurrentCell(int col, int row);
  // The cell's rectangle in viewport coordinates.
  QRect CellRect(int col, int row) const;
  void redrawCell(int col, int row);
  // An in-place editor is open.
  bool Editing() const { return state() == EditingState; }

  // --- Events ---
  std::function<void(QPainter& canvas, int col, int row, const QRect& rect, const QStyleOptionViewItem& option,
                     bool& defaultDrawing)>
      OnDrawCell;
  std::function<void()> OnEditButtonClick;  // for the current cell
  std::function<void()> OnDblClick;         // on a cell, after it became current
  // True when the key was used; otherwise the grid handles it (editing, moving).
  std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  std::function<void()> OnClick;                           // the current cell changed
  std::function<void(int col, int row)> OnChangeCellData;  // the user edited a cell

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class GridDelegate;
  friend class GridModel;
  void editButtonPressed(QWidget* editor);

  GridCells cells_;
  std::vector<GridColumn> columns_;
  class GridModel* model_;
};
