/*
 * Builds the calibration dialog: four TmyGrid tables, one per range entry, whose cell stores are
 * handed to a CalibrationModel. The model does the readings, point capture, table building, curve
 * geometry and export; only the current range's grid is shown. While the dialog is visible, Timer1
 * polls the instrument through DeviceHealthCheck, sets every input to the current range, stores
 * the codes in the model and refreshes the reading labels. CalibrationCurveBox draws the curve the
 * model computes for the current cell at the box's pixel size. Grid texts are loaded from
 * QSettings at construction and saved on hide and in the destructor.
 */
#include "tools/ui/calfrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <exception>

#include "acquisition/voltmeter.h"
#include "common/numbertext.h"
#include "common/ui/mygrid.h"
#include "common/ui/qtpaint.h"

namespace {

// The timer's first tick comes at once when the window shows, the next ones
// at this interval.
constexpr int kReadingIntervalMs = 100;
// The margin in pixels between the curve box's edge and its frame.
constexpr int kCurveInset = 3;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The grids of selector entries 0..3, made before the model that works on
// their cells.
std::array<TmyGrid*, kCalibrationGrids> makeGrids() {
  // Each grid has a header row and one data row; model_ is built from their cells, so grids_ must
  // be declared before model_ to be initialised first.
  std::array<TmyGrid*, kCalibrationGrids> grids{};
  for (TmyGrid*& grid : grids) grid = new TmyGrid(kCalibrationCols, 2);
  return grids;
}

}  // namespace

// --- The curve ---

CalibrationCurveBox::CalibrationCurveBox(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBox1");
  setMinimumSize(160, 140);
}

void CalibrationCurveBox::setCurve(const CalibrationModel::Curve& curve) {
  curve_ = curve;
  update();
}

// The model computes the curve in the box's pixels, so a resize must recompute it.
void CalibrationCurveBox::resizeEvent(QResizeEvent*) {
  if (onResized) onResized();
}

void CalibrationCurveBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(Qt::white);
  // The extra -1 keeps the frame's right and bottom edges inside the widget, since drawRect
  // includes them.
  p.drawRect(rect().adjusted(kCurveInset, kCurveInset, -kCurveInset - 1, -kCurveInset - 1));
  p.setFont(arialFont(7));
  const QFontMetrics metrics(p.font());
  p.drawText(kCurveInset + 2, kCurveInset + 1 + metrics.ascent(), "U вх");
  p.drawText(kCurveInset + 2, height() - kCurveInset - 2 - metrics.descent(), "0");
  // Without a curve, only the frame and the axis captions are drawn.
  if (!curve_.drawn) return;
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = toQColor(curve_.color);
  p.setPen(QPen(color, 1));
  // The points are already in pixels: consecutive points are joined, the current one gets an 8x8
  // filled square and the rest get circles of radius 3.
  for (size_t i = 1; i < curve_.points.size(); ++i)
    p.drawLine(QPointF(curve_.points[i - 1][0], curve_.points[i - 1][1]),
               QPointF(curve_.points[i][0], curve_.points[i][1]));
  for (size_t i = 0; i < curve_.points.size(); ++i) {
    const QPointF at(curve_.points[i][0], curve_.points[i][1]);
    if (int(i) == curve_.current) {
      p.fillRect(QRectF(at.x() - 4, at.y() - 4, 8, 8), Qt::white);
    } else {
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, 3, 3);
    }
  }
}

// --- The window ---

TCalibrateForm::TCalibrateForm(DeviceHealthCheck& check, QWidget* parent)
    : QDialog(parent), grids_(makeGrids()), model_(cellsOfGrids()), check_(check) {
  setObjectName("TCalibrateForm");
  setWindowTitle("Калибровка");
  // Entry order is not name order: entry 0 is myGrid1, 1 is myGrid2, 2 is myGrid0 and 3 is
  // myGrid3; the model's range value is the entry index.
  myGrid1 = grids_[0];
  myGrid2 = grids_[1];
  myGrid0 = grids_[2];
  myGrid3 = grids_[3];
  const char* const names[] = {"myGrid1", "myGrid2", "myGrid0", "myGrid3"};
  for (int entry = 0; entry < kCalibrationGrids; ++entry) grids_[size_t(entry)]->setObjectName(names[entry]);
  buildControls();
  // Only rows from 1 onward are restored, so the header texts set in buildControls stay.
  restoreGrids();
  Timer1.setObjectName("Timer1");
  Timer1.setInterval(kReadingIntervalMs);
  connect(&Timer1, &QTimer::timeout, this, &TCalibrateForm::Timer1Timer);
}

TCalibrateForm::~TCalibrateForm() {
  // Storing here as well keeps edits when the dialog is destroyed without being hidden first.
  Timer1.stop();
  storeGrids();
}

std::array<GridCells*, kCalibrationGrids> TCalibrateForm::cellsOfGrids() {
  std::array<GridCells*, kCalibrationGrids> cells{};
  // Pointers into each grid's own cell store; they stay valid as long as the grids exist.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = &grids_[i]->Cells();
  return cells;
}

void TCalibrateForm::buildControls() {
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip("Калибруемый диапазон");
  // In every grid, column 0 is the reference in volts and columns 1..kInputLines are the channels;
  // row 0 holds the captions.
  for (TmyGrid* grid : grids_) {
    grid->SetText(0, 0, "Эталон, В");
    for (int line = 1; line <= kInputLines; ++line) grid->SetText(line, 0, QString("Канал %1").arg(line));
    grid->Column(0).DataKind = dkfloat;
    for (int col = 0; col < kCalibrationCols; ++col) grid->setColumnWidth(col, col == 0 ? 80 : 66);
    grid->setMinimumWidth(80 + kInputLines * 66 + 24);
    grid->OnClick = [this] { gridClick(); };
  }
  // Building follows a click in the first grid and an edit in the second,
  // as well as the button.
  myGrid1->OnClick = [this] {
    gridClick();
    buildTables(false);
  };
  myGrid2->OnChangeCellData = [this](int, int) { buildTables(false); };

  AddLine = new QPushButton("Вставить строку");
  Button2 = new QPushButton("Записать ячейку");
  Button3 = new QPushButton("Записать строку");
  Button4 = new QPushButton("Построить таблицы");
  Button1 = new QPushButton("Экспорт...");
  const std::pair<QPushButton*, const char*> buttons[] = {
      {AddLine, "AddLine"}, {Button2, "Button2"}, {Button3, "Button3"}, {Button4, "Button4"}, {Button1, "Button1"}};
  for (auto [button, name] : buttons) {
    button->setObjectName(name);
    button->setAutoDefault(false);  // Return belongs to the grid's editing
  }
  Button2->setToolTip("Показание канала текущей ячейки — в ячейку");
  Button3->setToolTip("Показания всех каналов — в текущую строку");
  Button1->setToolTip("Записать точки калибровки в файлы .cal");
  AllEqual = new QCheckBox("Все каналы как текущий");
  AllEqual->setObjectName("AllEqual");
  CheckBox1 = new QCheckBox("Коды");
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2 = new QCheckBox("Не переходить к ошибке");
  CheckBox2->setObjectName("CheckBox2");
  simReference = new QCheckBox("Подавать эталон строки с имитатора");
  simReference->setObjectName("SimReferenceBox");
  simReference->setToolTip("Имитатор прибора подаёт на все входы напряжение эталона текущей строки");
  // Hidden until setReferenceSource supplies a reference source.
  simReference->setVisible(false);
  ErrorLabel = new QLabel("Ошибка: нужны две точки с разными показаниями");
  ErrorLabel->setObjectName("ErrorLabel");
  ErrorLabel->setStyleSheet("color: #e03030; font-weight: bold");
  ErrorLabel->setVisible(false);
  PaintBox1 = new CalibrationCurveBox;
  PaintBox1->onResized = [this] { updateCurve(); };

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(AddLine, &QPushButton::clicked, this, &TCalibrateForm::AddLineClick);
  connect(Button1, &QPushButton::clicked, this, &TCalibrateForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TCalibrateForm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TCalibrateForm::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TCalibrateForm::Button4Click);
  connect(AllEqual, &QCheckBox::toggled, this, [this] { updateCurve(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { showReadings(); });
  // Ticking the box applies the current row's reference at once.
  connect(simReference, &QCheckBox::toggled, this, [this] { gridClick(); });

  auto* readings = new QGridLayout;
  readings->addWidget(new QLabel("Канал"), 0, 0);
  readings->addWidget(new QLabel("Показание"), 0, 1);
  readings->addWidget(new QLabel("По таблице"), 0, 2);
  // readingLabels[i] is named Label(11+i) and tableLabels[i] is Label(2+i).
  for (int i = 0; i < kInputLines; ++i) {
    readingLabels[size_t(i)] = new QLabel("..");
    readingLabels[size_t(i)]->setObjectName(QString("Label%1").arg(11 + i));
    tableLabels[size_t(i)] = new QLabel("..");
    tableLabels[size_t(i)]->setObjectName(QString("Label%1").arg(2 + i));
    for (QLabel* label : {readingLabels[size_t(i)], tableLabels[size_t(i)]}) {
      label->setMinimumWidth(70);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    readings->addWidget(new QLabel(QString::number(i + 1)), i + 1, 0);
    readings->addWidget(readingLabels[size_t(i)], i + 1, 1);
    readings->addWidget(tableLabels[size_t(i)], i + 1, 2);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Диапазон:"));
  top->addWidget(ComboBox1);
  top->addStretch(1);
  top->addWidget(simReference);
  top->addWidget(CheckBox1);
  auto* gridColumn = new QVBoxLayout;
  gridColumn->addLayout(top);
  for (TmyGrid* grid : grids_) gridColumn->addWidget(grid, 1);
  auto* commands = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{AddLine, Button2, Button3, AllEqual}) commands->addWidget(w);
  commands->addStretch(1);
  gridColumn->addLayout(commands);
  auto* build = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{Button4, CheckBox2, ErrorLabel}) build->addWidget(w);
  build->addStretch(1);
  build->addWidget(Button1);
  gridColumn->addLayout(build);

  auto* side = new QVBoxLayout;
  side->addWidget(PaintBox1, 1);
  side->addLayout(readings);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(gridColumn, 3);
  layout->addLayout(side, 1);
}

// Range() must stay within 0..kCalibrationGrids-1, since it indexes grids_ directly.
TmyGrid* TCalibrateForm::currentGrid() const { return grids_[size_t(model_.Range())]; }

// --- Ranges ---

void TCalibrateForm::refreshRanges() {
  // The previous entry is kept but clamped to the new count (index 3 with two entries becomes 1);
  // signals are blocked while the box refills, and ComboBox1Change then runs once.
  const int previous = std::max(ComboBox1->currentIndex(), 0);
  {
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (int entry = 0; entry < model_.entryCount(); ++entry) ComboBox1->addItem(q(model_.entryCaption(entry)));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(std::min(previous, ComboBox1->count() - 1));
  }
  ComboBox1Change();
}

void TCalibrateForm::ComboBox1Change() {
  // An empty box reports -1, which is taken as range 0.
  model_.selectRange(std::max(ComboBox1->currentIndex(), 0));
  for (TmyGrid* grid : grids_) grid->setVisible(grid == currentGrid());
  applyColumns();
  updateCurve();
  showReadings();
}

// Columns of lines the range cannot be used on take no typing.
void TCalibrateForm::applyColumns() {
  TmyGrid* grid = currentGrid();
  for (int line = 0; line < kInputLines; ++line) {
    // Only the current grid is updated; every range switch runs this again.
    grid->Column(line + 1).ReadOnly = !model_.calibratable(line);
    grid->Column(line + 1).DataKind = dkfloat;
  }
  grid->viewport()->update();
}

// --- Readings ---

void TCalibrateForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The entries come from the model, so the list is rebuilt on each show; a zero interval makes
  // the first reading come at once.
  refreshRanges();
  Timer1.start(0);
}

void TCalibrateForm::hideEvent(QHideEvent* event) {
  Timer1.stop();
  storeGrids();
  QDialog::hideEvent(event);
}

void TCalibrateForm::Timer1Timer() {
  // The timer is stopped during the check and restarted only if still visible, so hiding during a
  // check ends polling; the interval is reset after the immediate first tick.
  Timer1.stop();
  Timer1.setInterval(kReadingIntervalMs);
  try {
    std::array<int, kInputLines> ranges;
    // Every input line is set to the range being calibrated.
    ranges.fill(model_.Range());
    instrument_.setInputRanges(ranges);
    if (check_.CheckDevice(instrument_, processMessages)) {
      if (const std::optional<LineCodes> codes = readLineCodes(instrument_)) {
        model_.setReading(*codes);
        showReadings();
      }
    }
  } catch (const std::exception&) {
    // An instrument that failed: the labels keep the last reading.
  }
  if (isVisible()) Timer1.start();
}

void TCalibrateForm::showReadings() {
  // The Codes box switches both columns between raw codes and values.
  const bool codes = CheckBox1->isChecked();
  for (int i = 0; i < kInputLines; ++i) {
    readingLabels[size_t(i)]->setText(q(model_.nominalText(i, codes)));
    tableLabels[size_t(i)]->setText(q(model_.tableText(i, codes)));
  }
}

// --- Commands ---

void TCalibrateForm::Button2Click() {
  model_.captureCell(currentGrid()->Col(), currentGrid()->Row());
  updateCurve();
}

void TCalibrateForm::Button3Click() {
  model_.captureRow(currentGrid()->Col(), currentGrid()->Row(), AllEqual->isChecked());
  updateCurve();
}

void TCalibrateForm::AddLineClick() {
  TmyGrid* grid = currentGrid();
  // AddLine returns the inserted row, and the cursor moves there, keeping its column.
  const int row = model_.AddLine(grid->Row());
  grid->SetCurrentCell(grid->Col(), row);
  updateCurve();
}

void TCalibrateForm::buildTables(bool moveToError) {
  const CalibrationOutcome outcome = model_.build();
  // A Skipped build leaves the error label as it was.
  if (outcome.kind != CalibrationOutcome::Skipped) ErrorLabel->setVisible(outcome.showError());
  if (moveToError && outcome.kind == CalibrationOutcome::EqualReadings && !CheckBox2->isChecked())
    currentGrid()->SetCurrentCell(outcome.line + 1, outcome.point + 1);
  showReadings();
  updateCurve();
}

void TCalibrateForm::Button1Click() {
  TmyGrid* grid = currentGrid();
  const int col = grid->Col(), row = grid->Row();
  // Without an exportFolder callback an empty folder is passed; exporting goes through every
  // range, hence the reselect and the restored cursor.
  const std::string problem = model_.exportGrids(exportFolder ? exportFolder() : std::string());
  ComboBox1Change();  // the export went through every range
  grid->SetCurrentCell(col, row);
  if (!problem.empty() && showMessage) showMessage(q(problem));
}

void TCalibrateForm::setReferenceSource(std::function<void(double volts)> apply) {
  applyReference_ = std::move(apply);
  // An empty function hides the box and unchecks it.
  simReference->setVisible(bool(applyReference_));
  if (!applyReference_) simReference->setChecked(false);
}

void TCalibrateForm::gridClick() {
  TmyGrid* grid = currentGrid();
  // Row 0 holds captions, so it is skipped; column 0 text that does not parse sends nothing.
  if (applyReference_ && simReference->isChecked() && grid->Row() >= 1) {
    const std::optional<double> volts = parseNumberText(grid->Cells().Text(0, grid->Row()));
    if (volts) applyReference_(*volts);
  }
  updateCurve();
}

void TCalibrateForm::updateCurve() {
  TmyGrid* grid = currentGrid();
  PaintBox1->setCurve(
      model_.curveFor(grid->Col(), grid->Row(), AllEqual->isChecked(), PaintBox1->width(), PaintBox1->height()));
}

// --- The grids' contents persist with the window ---

void TCalibrateForm::restoreGrids() {
  QSettings settings;
  for (int entry = 0; entry < kCalibrationGrids; ++entry) {
    // Each entry is stored as a list of rows, tab-joined; a missing key leaves that grid as built.
    const QStringList rows = settings.value(QString("calibration/grid%1").arg(entry)).toStringList();
    if (rows.isEmpty()) continue;
    GridCells& cells = grids_[size_t(entry)]->Cells();
    cells.SetRowCount(1 + int(rows.size()));
    for (int row = 1; row <= rows.size(); ++row) {
      const QStringList texts = rows[row - 1].split('\t');
      // Missing columns in a shorter row read as empty text.
      for (int col = 0; col < kCalibrationCols; ++col) cells.SetText(col, row, texts.value(col).toStdString());
    }
  }
}

void TCalibrateForm::storeGrids() const {
  QSettings settings;
  for (int entry = 0; entry < kCalibrationGrids; ++entry) {
    const GridCells& cells = grids_[size_t(entry)]->Cells();
    QStringList rows;
    for (int row = 1; row < cells.RowCount(); ++row) {
      QStringList texts;
      // Tabs inside cells become spaces, so splitting on tabs in restoreGrids keeps the columns
      // aligned; row 0 is not stored.
      for (int col = 0; col < kCalibrationCols; ++col) texts << q(cells.Text(col, row)).replace('\t', ' ');
      rows << texts.join('\t');
    }
    settings.setValue(QString("calibration/grid%1").arg(entry), rows);
  }
}
