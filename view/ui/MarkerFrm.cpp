/*
 * A dock that lists time markers in a grid, one row for each marker below the header row 0. rows_
 * holds pointers to markers it does not create, in the same order as grid rows 1..n. addMarker and
 * removeMarker keep rows_ and the grid's row count in step and refill the texts, and every cell is
 * painted in its marker's colour. A click moves the view to the marker and points the option form
 * at it. Enter or a double click asks for the option form, and the period key deletes the marker
 * through the model.
 */
#include "view/ui/MarkerFrm.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <set>

#include "common/ui/mygrid.h"
#include "common/ui/qtpaint.h"
#include "view/markers.h"
#include "view/ui/MarkerOpFrm.h"
#include "view/ui/oscdraw.h"

TMarkerForm::TMarkerForm(ToscDrawWindow* view, TMarkerOptionForm* options, QWidget* parent)
    : QDockWidget("Маркеры", parent), view_(view), options_(options) {
  setObjectName("TMarkerForm");
  myGrid1 = new TmyGrid(3, 1);
  myGrid1->setObjectName("myGrid1");
  myGrid1->SetText(0, 0, "№");
  myGrid1->SetText(1, 0, "Время");
  myGrid1->SetText(2, 0, "Комментарий");
  for (int col = 0; col < 3; ++col) myGrid1->Column(col).ReadOnly = true;
  myGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  myGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  myGrid1->horizontalHeader()->setStretchLastSection(true);
  myGrid1->setColumnWidth(0, 36);
  myGrid1->setColumnWidth(1, 80);
  myGrid1->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect, const QStyleOptionViewItem&,
                               bool& defaultDrawing) {
    TMarkerInfo* marker = markerAt(row);
    if (!marker) return;
    const QColor fill = toQColor(marker->color);
    canvas.fillRect(rect, fill);
    // The text colour is chosen by the fill's lightness: black above 128, white otherwise.
    canvas.setPen(fill.lightness() > 128 ? Qt::black : Qt::white);
    canvas.drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, myGrid1->Text(col, row));
    // The cell is painted here with default drawing turned off, so a selected row shows as a
    // dotted frame in the text colour.
    if (myGrid1->selectionModel()->isRowSelected(row, QModelIndex())) {
      canvas.setPen(QPen(canvas.pen().color(), 1, Qt::DotLine));
      canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    defaultDrawing = false;
  };
  myGrid1->OnClick = [this] { myGrid1Click(); };
  myGrid1->OnDblClick = [this] { myGrid1DblClick(); };
  myGrid1->OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      myGrid1DblClick();
      return true;
    }
    if (key == Qt::Key_Period) {
      deleteCurrent();
      return true;
    }
    return false;
  };
  setWidget(myGrid1);
}

TMarkerInfo* TMarkerForm::markerAt(int row) const {
  // Grid row r maps to rows_[r - 1]. The header and any row past the list give nullptr, which
  // callers use to ignore the click or key.
  return row >= 1 && row <= int(rows_.size()) ? rows_[size_t(row - 1)] : nullptr;
}

void TMarkerForm::fillRow(int row) {
  TMarkerInfo* marker = markerAt(row);
  if (!marker) return;
  myGrid1->SetText(0, row, QString::number(marker->number));
  myGrid1->SetText(1, row, QString::fromStdString(markerTimeText(marker->time)));
  myGrid1->SetText(2, row, QString::fromStdString(marker->text));
}

void TMarkerForm::addMarker(TMarkerInfo& marker) {
  rows_.push_back(&marker);
  const int row = int(rows_.size());
  myGrid1->SetRowCount(row + 1);
  // A new marker takes its colour from the colour box, one step further
  // for every row, so neighbouring markers differ.
  marker.color = options_->colorOfItem(row + 2, view_->backgroundColor);
  fillRow(row);
  options_->pointAt(&marker);
  view_->update();
}

void TMarkerForm::removeMarker(TMarkerInfo& marker) {
  auto it = std::find(rows_.begin(), rows_.end(), &marker);
  if (it == rows_.end()) return;
  // After the erase, every remaining row is refilled, because the rows below the removed one move
  // up by one. The option form is pointed away from the removed marker first.
  const int row = int(it - rows_.begin()) + 1;
  myGrid1->SetCurrentCell(0, row);
  rows_.erase(it);
  if (options_->Marker() == &marker) options_->pointAt(nullptr);
  myGrid1->SetRowCount(int(rows_.size()) + 1);
  for (int r = 1; r <= int(rows_.size()); ++r) fillRow(r);
}

void TMarkerForm::refresh() {
  for (int r = 1; r <= int(rows_.size()); ++r) fillRow(r);
  myGrid1->viewport()->update();
}

void TMarkerForm::myGrid1Click() {
  TMarkerInfo* marker = markerAt(myGrid1->Row());
  if (!marker) return;
  view_->setPosition(positionForMarker(marker->position, view_->samplesPerScreen()));
  options_->pointAt(marker);
}

void TMarkerForm::myGrid1DblClick() {
  // Does nothing on the header row or while the option form is visible, and nothing when
  // showOptions is unset.
  if (!markerAt(myGrid1->Row()) || options_->isVisible()) return;
  if (showOptions) showOptions();
}

void TMarkerForm::deleteCurrent() {
  if (TMarkerInfo* marker = markerAt(myGrid1->Row())) view_->model.deleteTimeMarker(marker);
  view_->update();
}

std::optional<std::pair<uint32_t, uint32_t>> TMarkerForm::selectedRange() const {
  std::set<int> rows;
  // The grid's header is row 0, so the model's rows are the grid's minus one.
  for (const QModelIndex& index : myGrid1->selectionModel()->selectedIndexes()) rows.insert(index.row() + 1);
  // A set keeps each row once, because selectedIndexes lists every selected cell. Fewer than two
  // markers give nothing; otherwise the result is the lowest and highest frame position in any
  // order of selection.
  std::vector<uint32_t> frames;
  for (int row : rows)
    if (TMarkerInfo* marker = markerAt(row)) frames.push_back(marker->position);
  if (frames.size() < 2) return std::nullopt;
  const auto [low, high] = std::minmax_element(frames.begin(), frames.end());
  return std::make_pair(*low, *high);
}

void TMarkerForm::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  // Reports visibility after the dock's own handling, true on show and false on close.
  if (onShownChanged) onShownChanged(this, true);
}

void TMarkerForm::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (onShownChanged) onShownChanged(this, false);
}
