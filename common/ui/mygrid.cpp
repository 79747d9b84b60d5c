/*
 * Shows a GridCells through a QTableView. GridModel reads and writes cells_, with model row r
 * being grid row r + 1, and turns each GridCells::OnChange into a reset, a header change or a
 * row's data change. GridDelegate lets the owner's OnDrawCell draw a cell, draws the edit button
 * on the current cell, makes a date, time or line editor by the column's DataKind, and converts
 * dates and times to and from the cell text in fixed formats. TmyGrid wires the two together,
 * addresses cells as (column, row) with the header as row 0, and passes keys, clicks, double
 * clicks and the edit button to the owner's hooks. Its destructor clears every hook and the model
 * before the members die.
 */
#include "common/ui/mygrid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

namespace {

// Used both for the editors' display and for the cell text, so a cell must hold this form to load
// into its editor.
const char* const kDateFormat = "dd.MM.yyyy";
const char* const kTimeFormat = "HH:mm:ss";

// The edit button of a HaveButton cell: a square at the cell's right end.
QRect buttonRect(const QRect& cell) {
  // At most 22 pixels and 2 less than the cell's height: a 20-high cell with top 100 and right 200
  // gives an 18-pixel square at x 182, y 101.
  const int side = std::min(cell.height() - 2, 22);
  return QRect(cell.right() - side, cell.top() + (cell.height() - side) / 2, side, side);
}

QIcon ellipsisIcon(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Three dots 4.5 pixels apart near the bottom of the 16-pixel square.
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(3.5 + 4.5 * i, 11.5), 1.5, 1.5);
  return QIcon(pixmap);
}

}  // namespace

// The grid's cells as a Qt model: model row r is grid row r + 1, because grid
// row 0 is the header.
class GridModel : public QAbstractTableModel {
 public:
  // The grid parents the model, so it is deleted with the grid.
  explicit GridModel(TmyGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // The header row is not a model row; max keeps a grid of 0 or 1 rows at 0 model rows.
    return parent.isValid() ? 0 : std::max(grid_.cells_.RowCount() - 1, 0);
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : grid_.cells_.ColCount();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return QString::fromStdString(grid_.cells_.Text(index.column(), index.row() + 1));
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    const int col = index.column(), row = index.row() + 1;
    grid_.cells_.SetText(col, row, value.toString().toStdString());
    // OnChangeCellData fires only for text set through the model, that is by an editor; SetText
    // from code goes straight to cells_ and fires nothing here.
    if (grid_.OnChangeCellData) grid_.OnChangeCellData(col, row);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column grows the column list, so a column never described is editable as text.
    if (!grid_.Column(index.column()).ReadOnly) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(grid_.cells_.Text(section, 0));
  }

  // The cells changed under us (GridCells::OnChange).
  void cellChanged(int col, int row) {
    // Both negative means everything changed, so views read the model afresh.
    if (col < 0 && row < 0) {
      beginResetModel();
      endResetModel();
      return;
    }
    if (row == 0) {
      // Row 0 is the header; a negative column means every column, 0 to columnCount() - 1.
      emit headerDataChanged(Qt::Horizontal, std::max(col, 0), col < 0 ? columnCount() - 1 : col);
      return;
    }
    // A negative column marks the whole row: row 3 with column -1 becomes model row 2, columns 0
    // to the last.
    const int first = col < 0 ? 0 : col, last = col < 0 ? columnCount() - 1 : col;
    emit dataChanged(index(row - 1, first), index(row - 1, last));
  }

 private:
  TmyGrid& grid_;
};

// Draws through OnDrawCell and makes the in-place editor each column asks for.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TmyGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int col = index.column(), row = index.row() + 1;
    // The painter is saved and restored around the owner's drawing; clearing defaultDrawing also
    // leaves out the edit button.
    if (grid_.OnDrawCell) {
      bool defaultDrawing = true;
      painter->save();
      grid_.OnDrawCell(*painter, col, row, option.rect, option, defaultDrawing);
      painter->restore();
      if (!defaultDrawing) return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (showsButton(index)) paintButton(painter, option);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const GridColumn& column = grid_.Column(index.column());
    // dkstring, dkint, dkfloat and dkRow all get the line editor below.
    switch (column.DataKind) {
      case dkdate: {
        auto* edit = new QDateEdit(parent);
        edit->setDisplayFormat(kDateFormat);
        return edit;
      }
      case dktime: {
        auto* edit = new QTimeEdit(parent);
        edit->setDisplayFormat(kTimeFormat);
        return edit;
      }
      default:
        break;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (column.DataKind == dkint) edit->setValidator(new QIntValidator(edit));
    // Floats are read by the lenient rule later; keep out only what can
    // never be part of a number.
    if (column.DataKind == dkfloat)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+0-9 .,eE]*"), edit));
    // The trailing action commits the editor's text through editButtonPressed before the handler
    // runs.
    if (column.HaveButton) {
      QAction* button =
          edit->addAction(ellipsisIcon(edit->palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
      button->setToolTip(QStringLiteral("Выбрать из списка"));
      // The grid is the connection's context, so it ends when the grid is destroyed.
      QObject::connect(button, &QAction::triggered, &grid_, [this, edit] { grid_.editButtonPressed(edit); });
    }
    return edit;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    // Text not in kDateFormat gives an invalid QDate.
    if (auto* date = qobject_cast<QDateEdit*>(editor))
      date->setDate(QDate::fromString(text, kDateFormat));
    else if (auto* time = qobject_cast<QTimeEdit*>(editor))
      time->setTime(QTime::fromString(text, kTimeFormat));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setText(text);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* date = qobject_cast<QDateEdit*>(editor))
      model->setData(index, date->date().toString(kDateFormat));
    else if (auto* time = qobject_cast<QTimeEdit*>(editor))
      model->setData(index, time->time().toString(kTimeFormat));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
      model->setData(index, line->text());
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The editor covers the cell exactly, over the drawn button.
    editor->setGeometry(option.rect);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // A click on the drawn button is eaten on release and on double click, so a double click does
    // not also open the editor; only the release calls the handler, so a double click on the
    // button triggers it once.
    if (showsButton(index) &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
        if (event->type() == QEvent::MouseButtonRelease) grid_.editButtonPressed(nullptr);
        return true;
      }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }

 private:
  // The button is shown on the current cell of a HaveButton column, so the
  // list can be opened without starting to type.
  bool showsButton(const QModelIndex& index) const {
    // The same test as the Enter key in keyPressEvent: read-only columns never show the button.
    return grid_.Column(index.column()).HaveButton && !grid_.Column(index.column()).ReadOnly &&
           index == grid_.currentIndex();
  }

  void paintButton(QPainter* painter, const QStyleOptionViewItem& option) const {
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.palette = option.palette;
    button.icon = ellipsisIcon(option.palette.color(QPalette::ButtonText));
    button.iconSize = QSize(16, 16);
    // The current style draws a raised push button with the grid as its widget.
    grid_.style()->drawControl(QStyle::CE_PushButton, &button, painter, &grid_);
  }

  TmyGrid& grid_;
};

TmyGrid::TmyGrid(int colCount, int rowCount, QWidget* parent)
    : QTableView(parent), cells_(colCount, rowCount), model_(new GridModel(*this)) {
  // Every change to the cells, from any code, reaches the model and so the view.
  cells_.OnChange = [this](int col, int row) { model_->cellChanged(col, row); };
  setModel(model_);
  setItemDelegate(new GridDelegate(*this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed starts editing on typing; keyPressEvent gives OnKeyDown the key first.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  // With the row header hidden, rows keep the default height and cannot be resized by the user.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  setWordWrap(false);
}

TmyGrid::~TmyGrid() {
  // The owner that set the events may be half gone, and the model reads
  // cells_, which dies before the view's base destructor: unhook all first.
  OnDrawCell = nullptr;
  OnEditButtonClick = nullptr;
  OnDblClick = nullptr;
  OnKeyDown = nullptr;
  OnClick = nullptr;
  OnChangeCellData = nullptr;
  cells_.OnChange = nullptr;
  // Detaching the model stops the view asking it for cells_ after cells_ is gone.
  setModel(nullptr);
}

QString TmyGrid::Text(int col, int row) const { return QString::fromStdString(cells_.Text(col, row)); }
void TmyGrid::SetText(int col, int row, const QString& text) { cells_.SetText(col, row, text.toStdString()); }
void TmyGrid::setColCount(int count) { cells_.setColCount(count); }
void TmyGrid::SetRowCount(int count) { cells_.SetRowCount(count); }

GridColumn& TmyGrid::Column(int col) {
  // New columns get GridColumn's defaults: no button, editable, text.
  if (col >= int(columns_.size())) columns_.resize(size_t(col) + 1);
  return columns_[size_t(std::max(col, 0))];
}

int TmyGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TmyGrid::setDefaultRowHeight(int pixels) {
  // The minimum is lowered when needed so that a small default height holds, and is never raised.
  verticalHeader()->setMinimumSectionSize(std::min(pixels, verticalHeader()->minimumSectionSize()));
  verticalHeader()->setDefaultSectionSize(pixels);
}

// With no current cell, Col() is 0 and Row() is 0; since row 0 is the header, Row() 0 means no
// cell.
int TmyGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : 0; }
int TmyGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 0; }

void TmyGrid::SetCurrentCell(int col, int row) { setCurrentIndex(model_->index(row - 1, col)); }

QRect TmyGrid::CellRect(int col, int row) const { return visualRect(model_->index(row - 1, col)); }

void TmyGrid::redrawCell(int col, int row) { viewport()->update(CellRect(col, row)); }

void TmyGrid::editButtonPressed(QWidget* editor) {
  if (editor) {
    // commitData writes the editor's text into the cell before the editor closes.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  // After the editor is gone: the handler may show a modal window and
  // write into the very cell that was being edited.
  QTimer::singleShot(0, this, [this] {
    if (OnEditButtonClick) OnEditButtonClick();
  });
}

void TmyGrid::keyPressEvent(QKeyEvent* event) {
  // While an editor is open every key goes to it through the base class.
  if (state() != EditingState) {
    // The owner gets the first chance at a key; returning true stops the grid acting on it.
    if (OnKeyDown && OnKeyDown(event->key(), event->modifiers())) {
      event->accept();
      return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on an editable button column opens the chooser instead of the base class's action.
    if (enter && currentIndex().isValid() && Column(Col()).HaveButton && !Column(Col()).ReadOnly) {
      editButtonPressed(nullptr);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void TmyGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // The position is tested before the base handler runs, so a double click outside the cells fires
  // nothing.
  const bool onCell = indexAt(event->position().toPoint()).isValid();
  // The base handler may open the editor (DoubleClicked trigger).
  QTableView::mouseDoubleClickEvent(event);
  if (onCell && OnDblClick) OnDblClick();
}

void TmyGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The edit button moves with the current cell.
  viewport()->update(visualRect(previous));
  viewport()->update(visualRect(current));
  // Fires on every change of the current cell, from the mouse, the keyboard or SetCurrentCell.
  if (OnClick) OnClick();
}
