/*
 * Builds and drives a serial-line decoding window over the recording shown in a ToscDrawWindow.
 * The two channel boxes pick TxD and RxD, and picking one puts a coloured level marker on that
 * channel. That marker's level, or the level kept in txdLevel/rxdLevel while no marker is alive,
 * is the threshold each decode uses. Button1 takes the span from the radio groups and the rate
 * from readSettings, decodes each chosen line, merges both into rows_ through uartRows and shows
 * them with fillGrid; Button2 and Button3 then work only from rows_. Showing and closing the
 * window bracket the markers' life and the marker-moved subscription.
 */
#include "tools/ui/UARTFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/numbertext.h"
#include "recording/recerror.h"
#include "recording/safefile.h"
#include "tools/viewmarkers.h"
#include "view/markers.h"
#include "view/ui/oscdraw.h"

namespace {

// The raw level both lines are reset to each time the window is shown, discarding levels from an
// earlier showing.
constexpr uint8_t kInitialLevel = 50;
constexpr TColor kTxDColor = 0x0000FF;  // red
constexpr TColor kRxDColor = 0xFF0000;  // blue
// Entry 0 of both channel boxes; lineChannel reads index 0 as "no channel".
const char* const kNone = "нет";

// Grid columns: 0 marks a frame row; 1, 2 the TxD bits and byte; 3, 4 RxD's.
enum GridColumn { kMarkColumn, kTxDBits, kTxDHex, kRxDBits, kRxDHex, kGridColumns };

// Without Qt::ItemIsEditable the cells can be selected but not typed into, so the grid only
// displays decoded data.
QTableWidgetItem* cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// The caller's group box becomes the parent; the object name lets the button be found by name.
QRadioButton* radio(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TUARTFOrm::TUARTFOrm(ToscDrawWindow* view, QWidget* parent) : QWidget(parent, Qt::Window), view_(view) {
  setObjectName("UARTFOrm");
  setWindowTitle("Декодер последовательного канала");
  // Both defaults open modal dialogs parented to this window; they are set before buildControls so
  // they exist once any button can be clicked.
  showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  chooseExportFile = [this] {
    return QFileDialog::getSaveFileName(this, "Экспорт байтов", QString(), "Текстовые файлы (*.txt);;Все файлы (*)");
  };
  buildControls();
}

void TUARTFOrm::buildControls() {
  auto* layout = new QVBoxLayout(this);
  AdvPageControl1 = new QTabWidget(this);
  AdvPageControl1->setObjectName("AdvPageControl1");

  auto* decodePage = new QWidget;
  auto* form = new QFormLayout(decodePage);
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox2 = new QComboBox;
  ComboBox2->setObjectName("ComboBox2");
  // Until fillChannelBoxes runs, both boxes hold only the "none" entry, so no line can be chosen.
  for (QComboBox* box : {ComboBox1, ComboBox2}) box->addItem(kNone);
  form->addRow("TxD", ComboBox1);
  form->addRow("RxD", ComboBox2);
  ComboBox3 = new QComboBox;
  ComboBox3->setObjectName("ComboBox3");
  // Editable so a rate not in the list can be typed; readSettings parses the text, not the index.
  ComboBox3->setEditable(true);
  for (const char* rate : {"1200", "2400", "4800", "9600", "10400", "14400", "19200", "38400", "57600", "115200"})
    ComboBox3->addItem(rate);
  ComboBox3->setCurrentText("10400");
  SpeedButton1 = new QToolButton;
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("Измерить");
  SpeedButton1->setToolTip("Скорость по самому короткому импульсу TxD");
  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(ComboBox3, 1);
  rateRow->addWidget(SpeedButton1);
  form->addRow("Скорость, бод", rateRow);
  BitCntBox = new QSpinBox;
  BitCntBox->setObjectName("BitCntBox");
  // Data bits per frame, 1 to 16, starting at 8.
  BitCntBox->setRange(1, 16);
  BitCntBox->setValue(8);
  form->addRow("Бит данных", BitCntBox);
  RadioGroup1 = new QGroupBox("Начало");
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1Item0 = radio("RadioGroup1Item0", "начало записи", RadioGroup1);
  RadioGroup1Item1 = radio("RadioGroup1Item1", "маркер A", RadioGroup1);
  RadioGroup2 = new QGroupBox("Конец");
  RadioGroup2->setObjectName("RadioGroup2");
  RadioGroup2Item0 = radio("RadioGroup2Item0", "конец записи", RadioGroup2);
  RadioGroup2Item1 = radio("RadioGroup2Item1", "маркер B", RadioGroup2);
  // Radio buttons sharing a parent are mutually exclusive; checking the first of each pair makes
  // the default span the whole recording.
  for (auto [group, a, b] : {std::tuple{RadioGroup1, RadioGroup1Item0, RadioGroup1Item1},
                             std::tuple{RadioGroup2, RadioGroup2Item0, RadioGroup2Item1}}) {
    auto* box = new QVBoxLayout(group);
    box->addWidget(a);
    box->addWidget(b);
    a->setChecked(true);
  }
  auto* spanRow = new QHBoxLayout;
  spanRow->addWidget(RadioGroup1);
  spanRow->addWidget(RadioGroup2);
  form->addRow(spanRow);
  CheckBox1 = new QCheckBox("Показывать паузы");
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  form->addRow(CheckBox1);
  AdvPageControl1->addTab(decodePage, "Декодирование");

  auto* exportPage = new QWidget;
  auto* exportForm = new QFormLayout(exportPage);
  // Defaults: a line break after pauses of 2 ms or more, and 8 bytes per line.
  Edit1 = new QLineEdit("2");
  Edit1->setObjectName("Edit1");
  exportForm->addRow("Перенос строки после паузы от, мс", Edit1);
  Edit2 = new QLineEdit("8");
  Edit2->setObjectName("Edit2");
  exportForm->addRow("Байт в строке", Edit2);
  CheckBox3 = new QCheckBox("Записывать длительность пауз");
  CheckBox3->setObjectName("CheckBox3");
  CheckBox3->setChecked(true);
  exportForm->addRow(CheckBox3);
  Button3 = new QPushButton("Экспорт в текст…");
  Button3->setObjectName("Button3");
  exportForm->addRow(Button3);
  AdvPageControl1->addTab(exportPage, "Экспорт");
  layout->addWidget(AdvPageControl1);

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("Декодировать");
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Показать кадр");
  Button2->setObjectName("Button2");
  Button2->setToolTip("Поставить маркеры A и B на начало и конец кадра");
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  // One empty row at first; fillGrid also never drops below one row.
  myGrid1 = new QTableWidget(1, kGridColumns);
  myGrid1->setObjectName("myGrid1");
  myGrid1->setHorizontalHeaderLabels({"", "TxD", "HEX", "RxD", "HEX"});
  myGrid1->verticalHeader()->setDefaultSectionSize(18);
  myGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  myGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  myGrid1->setColumnWidth(kMarkColumn, 20);
  for (int c : {kTxDBits, kRxDBits}) myGrid1->setColumnWidth(c, 90);
  for (int c : {kTxDHex, kRxDHex}) myGrid1->setColumnWidth(c, 45);
  layout->addWidget(myGrid1, 1);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);

  // activated is emitted only for the user's choices, so fillChannelBoxes resetting the index
  // creates no markers.
  connect(ComboBox1, &QComboBox::activated, this, &TUARTFOrm::ComboBox1Change);
  connect(ComboBox2, &QComboBox::activated, this, &TUARTFOrm::ComboBox2Change);
  connect(SpeedButton1, &QToolButton::clicked, this, &TUARTFOrm::SpeedButton1Click);
  connect(Button1, &QPushButton::clicked, this, &TUARTFOrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TUARTFOrm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TUARTFOrm::Button3Click);
  resize(420, 560);
}

// --- Channels and their markers ---

void TUARTFOrm::fillChannelBoxes() {
  // Entry i+1 holds the id of channel position i; every refill returns to "none", so earlier
  // choices are lost.
  for (QComboBox* box : {ComboBox1, ComboBox2}) {
    box->clear();
    box->addItem(kNone);
    for (int position = 0; position < view_->model.channelCount(); ++position)
      box->addItem(QString::number(view_->model.idAt(position)));
    box->setCurrentIndex(0);
  }
}

// The markers' levels are kept, so that a line chosen again starts where
// the user left its marker.
void TUARTFOrm::copyMarkerLevels() {
  // For each live marker, its position clamped to 0..255 becomes the kept level, so a marker
  // dragged to 300 stores 255; runs on every marker move.
  for (auto [marker, level] : {std::pair{txdMarker, &txdLevel}, std::pair{rxdMarker, &rxdLevel}})
    if (channelMarkerAlive(view_->model, marker)) *level = uint8_t(std::clamp(marker->position, 0, 255));
}

// Levels are saved before the markers go; with removeFromView false the pointers are only
// forgotten, for markers the view has already freed.
void TUARTFOrm::forgetMarkers(bool removeFromView) {
  copyMarkerLevels();
  for (TMarkerAInfo** marker : {&txdMarker, &rxdMarker}) {
    if (removeFromView)
      dropChannelMarker(view_->model, *marker);
    else
      *marker = nullptr;
  }
}

void TUARTFOrm::refresh() {
  // The view freed the markers with the old recording's channels.
  txdMarker = rxdMarker = nullptr;
  fillChannelBoxes();
  // The old rows point at frames of the previous recording, so the grid is emptied.
  rows_.clear();
  fillGrid();
}

void TUARTFOrm::showEvent(QShowEvent* event) {
  if (view_) {
    // Markers left from an earlier showing are dropped before the levels are reset.
    forgetMarkers(true);
    txdLevel = rxdLevel = kInitialLevel;
    fillChannelBoxes();
    // A zero connection means not subscribed, so repeated shows do not stack handlers.
    if (!markerMoved_) markerMoved_ = view_->onHmarkerMoved.connect([this] { copyMarkerLevels(); });
    view_->update();
  }
  QWidget::showEvent(event);
}

void TUARTFOrm::closeEvent(QCloseEvent* event) {
  // The markers belong to this window: they leave the traces with it.
  if (view_) {
    forgetMarkers(true);
    view_->onHmarkerMoved.disconnect(markerMoved_);
    // Zeroing the connection lets the next show subscribe again.
    markerMoved_ = 0;
    view_->update();
  }
  QWidget::closeEvent(event);
}

void TUARTFOrm::chooseLine(int line) {
  TMarkerAInfo*& marker = line == 0 ? txdMarker : rxdMarker;
  uint8_t& level = line == 0 ? txdLevel : rxdLevel;
  // The old marker's level is taken first, so a new channel starts at the level the user left;
  // choosing "none" leaves no marker.
  if (channelMarkerAlive(view_->model, marker)) level = uint8_t(std::clamp(marker->position, 0, 255));
  dropChannelMarker(view_->model, marker);
  const int position = lineChannel(line);
  if (position >= 0)
    marker = view_->model.addChannelMarker(view_->model.idAt(position), false, 0, level,
                                           line == 0 ? kTxDColor : kRxDColor, line == 0 ? "TxD" : "RxD", 255);
  view_->update();
}

void TUARTFOrm::ComboBox1Change() { chooseLine(0); }
void TUARTFOrm::ComboBox2Change() { chooseLine(1); }

int TUARTFOrm::lineChannel(int line) const {
  const QComboBox* box = line == 0 ? ComboBox1 : ComboBox2;
  // Index 0 ("none") and -1 (an empty box) both give -1; otherwise the id in the text is mapped to
  // its current position.
  if (box->currentIndex() <= 0) return -1;
  return view_->model.positionOfId(box->currentText().toInt());
}

uint8_t TUARTFOrm::lineLevel(int line) const {
  const TMarkerAInfo* marker = line == 0 ? txdMarker : rxdMarker;
  // A live marker's position takes precedence over the kept level.
  if (channelMarkerAlive(view_->model, marker)) return uint8_t(std::clamp(marker->position, 0, 255));
  return line == 0 ? txdLevel : rxdLevel;
}

// The frames decoded: from the recording's start or base marker A to its
// end or base marker B. The frame past the last reads as 0 (the top of the
// range), so the span ends at the last frame.
bool TUARTFOrm::span(uint32_t& from, uint32_t& to) const {
  const OscModel& m = view_->model;
  // Without a shown file, or with an empty one, callers stop without decoding.
  if (!m.showingFile() || m.filelen == 0) return false;
  // A missing base marker counts as frame 0, and a column before the recording is clamped to 0.
  auto markerFrame = [&](size_t k) {
    return k < m.baseMarkers.size()
               ? uint32_t(std::max<int64_t>(0, view_->pass.frameAtColumn(m.baseMarkers[k]->position)))
               : 0u;
  };
  from = RadioGroup1Item1->isChecked() ? markerFrame(0) : 0;
  to = RadioGroup2Item1->isChecked() ? markerFrame(1) : m.filelen - 1;
  // The markers may be set in either order: A at 900 and B at 300 give the span 300..900.
  if (to < from) std::swap(from, to);
  to = std::min(to, m.filelen - 1);
  return true;
}

bool TUARTFOrm::readSettings(UartSettings& settings) {
  settings.freq = view_->freq();
  settings.bits = BitCntBox->value();
  const std::optional<double> baud = parseNumberText(ComboBox3->currentText().toStdString());
  // The rate must parse, lie within 1..1e8 and give a positive number of samples per bit at the
  // view's frequency; "9600.4" rounds to 9600.
  if (!baud || *baud < 1 || *baud > 1e8 || uartBitSamples(settings.freq, int32_t(std::lround(*baud))) <= 0) {
    showMessage("Некорректно задана скорость");
    return false;
  }
  settings.baud = int32_t(std::lround(*baud));
  return true;
}

// --- Commands ---

void TUARTFOrm::SpeedButton1Click() {
  uint32_t from = 0, to = 0;
  const int channel = lineChannel(0);
  // Measures on TxD alone, at TxD's level, over the span; with no TxD or no span nothing happens,
  // and without a result the box keeps its text.
  if (channel < 0 || !span(from, to)) return;
  if (const auto baud = measureBaud(view_->model, channel, lineLevel(0), from, to))
    ComboBox3->setCurrentText(QString::number(*baud));
}

void TUARTFOrm::Button1Click() {
  uint32_t from = 0, to = 0;
  UartSettings settings;
  // decoding_ and the disabled button keep a second decode from starting while processEvents runs
  // the event loop.
  if (decoding_ || !span(from, to) || !readSettings(settings)) return;
  decoding_ = true;
  Button1->setEnabled(false);
  rows_.clear();
  fillGrid();
  // QProgressBar takes int, so spans over INT32_MAX frames are capped there.
  ProgressBar1->setRange(0, int(std::min<uint32_t>(to - from, INT32_MAX)));
  uint32_t frames = 0;
  // Progress is measured from the span's start and capped at its length; every 256th call lets
  // pending paint events run, with user input held back.
  auto progress = [&](uint32_t frameEnd) {
    ProgressBar1->setValue(int(std::min<uint32_t>(frameEnd > from ? frameEnd - from : 0, to - from)));
    if (++frames % 256 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // A line with no channel stays a default UartLine and is passed to uartRows as it is.
  UartLine lines[2];
  for (int line = 0; line < 2; ++line) {
    const int channel = lineChannel(line);
    if (channel >= 0) lines[line] = decodeLine(view_->model, channel, lineLevel(line), from, to, settings, progress);
  }
  rows_ = uartRows(lines[0], lines[1], settings, CheckBox1->isChecked());
  fillGrid();
  ProgressBar1->setValue(ProgressBar1->maximum());
  ProgressBar1->setValue(0);
  Button1->setEnabled(true);
  decoding_ = false;
  // Break reports are shown only after the grid has been filled, one message per broken line.
  for (const UartLine& line : lines)
    if (line.brokenAt) showMessage(QString::fromStdString(uartBrokenText(*line.brokenAt, settings.freq)));
}

void TUARTFOrm::fillGrid() {
  myGrid1->clearContents();
  // At least one row is kept, so an empty decode shows a blank row.
  myGrid1->setRowCount(std::max<int>(1, int(rows_.size())));
  for (int r = 0; r < int(rows_.size()); ++r) {
    const UartRow& row = rows_[size_t(r)];
    // A pause row puts its length in the TxD bits column with "ms" beside it, and has no mark.
    if (row.kind == UartRow::Pause) {
      myGrid1->setItem(r, kTxDBits, cell(uartPauseText(row.pauseMs)));
      myGrid1->setItem(r, kTxDHex, cell("ms"));
      continue;
    }
    QTableWidgetItem* mark = cell("");
    // The frame's start is kept in its bits cell and its end in its hex cell; RxD frames use
    // columns 3 and 4.
    mark->setData(Qt::UserRole, 1);  // a frame row
    myGrid1->setItem(r, kMarkColumn, mark);
    const int bitsColumn = row.line == 0 ? kTxDBits : kRxDBits;
    QTableWidgetItem* bits = cell(row.frame.bits);
    bits->setData(Qt::UserRole, qulonglong(row.frame.start));
    QTableWidgetItem* hex = cell(uartHexText(row.frame.value));
    hex->setData(Qt::UserRole, qulonglong(row.frame.end));
    myGrid1->setItem(r, bitsColumn, bits);
    myGrid1->setItem(r, bitsColumn + 1, hex);
  }
}

void TUARTFOrm::Button2Click() {
  const int r = myGrid1->currentRow();
  OscModel& m = view_->model;
  // Needs a frame row and both base markers; pause rows and out-of-range rows do nothing.
  if (r < 0 || r >= int(rows_.size()) || rows_[size_t(r)].kind != UartRow::Frame || m.baseMarkers.size() < 2) return;
  const UartFrame& frame = rows_[size_t(r)].frame;
  // The frame is brought onto the screen first when it lies elsewhere.
  const int64_t screen = view_->samplesPerScreen();
  // The view moves only if part of the frame lies outside [position, position + screen); the
  // markers' columns are then computed against the new position.
  if (int64_t(frame.start) < view_->position() || int64_t(frame.end) >= view_->position() + screen)
    view_->setPosition(positionForMarker(frame.start, screen));
  const PassGeometry& g = view_->pass.geometry();
  m.baseMarkers[0]->position = int32_t(xOfFrame(g, view_->position(), frame.start));
  m.baseMarkers[1]->position = int32_t(xOfFrame(g, view_->position(), frame.end));
  view_->update();
}

void TUARTFOrm::Button3Click() {
  const QString path = chooseExportFile();
  // A cancelled file dialog returns an empty path and exports nothing.
  if (path.isEmpty()) return;
  const std::optional<double> threshold = parseNumberText(Edit1->text().toStdString());
  if (!threshold) return showMessage("Некорректно введено время");
  const std::optional<double> perLine = parseNumberText(Edit2->text().toStdString());
  // Bytes per line must be a whole number from 1 to 100000; "8.5" is rejected.
  if (!perLine || *perLine < 1 || *perLine > 100000 || std::floor(*perLine) != *perLine)
    return showMessage("Некорректно введено кол-во колонок");
  // Exports rows_ from the last decode, including pause rows, whatever the grid currently shows.
  const std::string text = uartExportText(rows_, *threshold, int(*perLine), CheckBox3->isChecked());
  // The file is written and then committed; a RecordingError from either step is shown as a
  // message.
  try {
    SafeFileWriter out(path.toStdString());
    out.write(text.data(), text.size());
    out.commit();
  } catch (const RecordingError& e) {
    showMessage(QString::fromStdString(e.what()));
  }
}
