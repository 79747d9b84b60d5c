// The main window's instrument side: connecting and releasing the
// simulated instrument, what follows from an instrument being present (the
// status bar's version and rate, the calibration command, the channel
// table's ranges, the live pages reading the instrument), the live
// voltmeter of the channels page and the calibration command.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QToolButton>

#include "acquisition/siminstrument.h"
#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"
#include "acquisition/ui/siminstrumentpanel.h"
#include "acquisition/voltmeter.h"
#include "app/appfiles.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "app/ui/statuspanel.h"
#include "recording/formatfloat.h"
#include "tools/ui/calfrm.h"

namespace {

constexpr int kRateIntervalMs = 1000;
constexpr int kVoltmeterIntervalMs = 500;
// The status bar's tag that shows the instrument's version.
constexpr int kShowVersionTag = 100;

// TColor keeps red in its low byte, green in the next and blue in the third, so the bytes are
// printed in reverse order to make a #rrggbb text; for example 0x0000FF gives "#ff0000".
QString colorText(TColor c) { return QString::asprintf("#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Handed to the calibration window and to the health check so they can let the main window repaint
// and react while they wait on the instrument.
void processMessages() { QApplication::processEvents(); }

}  // namespace

// Needs N6, ComboBox1, the channel table, myGrid1, the status panels, both live pages and the
// voltmeter strip to exist already, because it wires them and ends with instrumentChanged, which
// touches all of them.
void TForm1::buildInstrumentSide() {
  calibrateForm = new TCalibrateForm(deviceCheck, this);
  calibrateForm->processMessages = processMessages;
  calibrateForm->exportFolder = [] { return calibrationFolder(); };
  calibrateForm->showMessage = [this](const QString& text) { message(text); };
  connect(N6, &QAction::triggered, this, &TForm1::N6Click);

  simPanel = new SimInstrumentPanel(this);
  simPanel->onConnect = [this](bool on) {
    if (on)
      connectSimulatedInstrument(simPanel->scenario());
    else
      releaseInstrument();
  };
  simPanel->onScenario = [this](const std::string& scenario) {
    // A scenario chosen while nothing is connected is not forwarded here; the panel's scenario is
    // read again on the next connect.
    if (simInstrument_) simInstrument_->setScenario(scenario);
  };
  simPanel->onVolts = [this](double volts) {
    if (simInstrument_) simInstrument_->setCalibratorVolts(volts);
  };
  simPanel->onSetupChannels = [this](const std::string& scenario) { setupChannelsForScenario(scenario); };

  // The instrument's menu goes before the help menu.
  auto* device = new QMenu("Прибор", this);
  simInstrumentAction = device->addAction("Имитатор прибора...", this, [this] {
    simPanel->show();
    simPanel->raise();
  });
  simInstrumentAction->setObjectName("SimInstrumentAction");
  // Finds the top menu that holds N4 and inserts the instrument menu before it; if several hold
  // it, the last one wins, and if none does, `before` stays null and the menu goes to the end of
  // the bar.
  QAction* before = nullptr;
  for (QAction* a : menuBar()->actions())
    if (a->menu() && a->menu()->actions().contains(N4)) before = a;
  menuBar()->insertMenu(before, device);

  // The combo box's index is used directly as the rate divisor and applies at once to whatever
  // instrument is set.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this,
          [](int index) { instrument().setRateDivisor(RateDivisor(index)); });
  connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  VoltMetrTimerUSB.setInterval(kVoltmeterIntervalMs);
  connect(&VoltMetrTimerUSB, &QTimer::timeout, this, &TForm1::VoltMetrTimerUSBTimer);
  // Line i+1's colour in the channel table becomes the text colour of voltmeter label i, on a
  // black background.
  channelTable->table().setChannelLabelColors = [this](const std::array<TColor, kInputLines>& colors) {
    for (size_t i = 0; i < voltmeterLabels.size(); ++i)
      voltmeterLabels[i]->setStyleSheet("background: black; padding: 2px 6px; color: " + colorText(colors[i]));
  };
  channelTable->table().click(myGrid1->Row());
  // Brings the status bar, the calibration command and the pages in line with whatever instrument
  // is present at start.
  instrumentChanged();
}

QWidget* TForm1::buildVoltmeterStrip() {
  voltmeterStrip = new QWidget;
  voltmeterStrip->setObjectName("VoltmeterStrip");
  auto* layout = new QHBoxLayout(voltmeterStrip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel("Вольтметр:"));
  for (int i = 0; i < kInputLines; ++i) {
    voltmeterLabels[size_t(i)] = new QLabel(QString("%1: —").arg(i + 1));
    voltmeterLabels[size_t(i)]->setObjectName(QString("Label%1").arg(11 + i));
    voltmeterLabels[size_t(i)]->setMinimumWidth(90);
    layout->addWidget(voltmeterLabels[size_t(i)]);
  }
  layout->addStretch(1);
  // Stays hidden until instrumentChanged sees an instrument.
  voltmeterStrip->setVisible(false);
  return voltmeterStrip;
}

// --- Connecting ---

void TForm1::stopLiveModes() {
  // Live modes are only stopped when one runs, so this can be called freely before any change of
  // instrument.
  if (!Running) return;
  motorPage->leavingPage();
  oscPage->StopOscilloscope();
}

void TForm1::connectSimulatedInstrument(const std::string& scenario) {
  stopLiveModes();
  // CurrentSource is cleared before the loader is freed so it never points at a deleted object.
  if (CurrentSource == instrumentSource_.get()) CurrentSource = nullptr;
  instrumentSource_.reset();
  auto owned = std::make_unique<SimulatedInstrument>(scenario);
  owned->setCalibratorVolts(simPanel->voltsBox->value());
  simInstrument_ = owned.get();
  setInstrument(std::move(owned));  // releases the one before
  connectDevice();
  // The combo box only signals on a change, so the new instrument is given the current choice here
  // explicitly.
  instrument().setRateDivisor(RateDivisor(ComboBox1->currentIndex()));
  // The instrument's connection is the live modes' source while it lasts.
  instrumentSource_ = std::make_unique<TAT89DriverLoader>();
  CurrentSource = instrumentSource_.get();
  // Calibrating, the instrument's own calibrator gives each row's reference.
  calibrateForm->setReferenceSource([this](double volts) {
    simPanel->selectScenario(kCalibratorScenario);
    simPanel->voltsBox->setValue(volts);
  });
  instrumentChanged();
  // The voltmeter runs wherever it is not suspended (the page shown at
  // start has never resumed it).
  if (voltmeter.count() == 0) VoltMetrTimerUSB.start();
}

void TForm1::releaseInstrument() {
  // Does nothing unless the simulated instrument is connected.
  if (!simInstrument_) return;
  stopLiveModes();
  // The calibration window is closed before its reference source is cleared, so no open
  // calibration is left without one.
  if (calibrateForm->isVisible()) calibrateForm->reject();
  calibrateForm->setReferenceSource(nullptr);
  if (CurrentSource == instrumentSource_.get()) CurrentSource = nullptr;
  instrumentSource_.reset();
  simInstrument_ = nullptr;
  setInstrument(nullptr);
  instrumentChanged();
}

void TForm1::instrumentChanged() {
  const bool present = DevicePresent;
  // 100 tells the status bar that panel 1 shows the device version; 0 shows nothing.
  statusBarTag = present ? kShowVersionTag : 0;
  StatusPanel1->setText(present ? (simInstrument_ ? "Имитатор" : "Прибор") : QString());
  StatusPanel1->setTag(statusBarTag);
  if (present) {
    Timer1.start(kRateIntervalMs);
    // Called once at once so panel 0 shows the rate without waiting the first second.
    Timer1Timer();
  } else {
    Timer1.stop();
  }
  N6->setVisible(present);
  N6->setEnabled(present);
  channelTable->table().fitRangesToTable();
  channelTable->updateRangeCaptions();
  voltmeterStrip->setVisible(present);
  {
    // The blockers keep the "from file" boxes from running their own handlers; the page that is
    // shown is activated explicitly below instead.
    const QSignalBlocker block(oscPage->OSCFromFile);
    oscPage->OSCFromFile->setChecked(!present);
  }
  {
    const QSignalBlocker block(motorPage->MtFromFile);
    motorPage->MtFromFile->setChecked(!present);
  }
  if (currentPage() == Page::Oscilloscope) oscPage->ActivateLivePage();
  if (currentPage() == Page::MotorTester) motorPage->activatePage();
  // The settings page says whether an instrument is there.
  if (auto* label = findChild<QLabel*>("DeviceStateLabel"))
    label->setText(present ? "Прибор подключен."
                           : "Прибор не подключен: осциллограф и мотортестер работают от записей.");
  const QString info =
      QString(
          "Версия %1, %2 диапазона. Входы с небольшой погрешностью усиления, смещения и "
          "нелинейности: её исправляет калибровка (меню «Инструменты»).")
          .arg(QString::fromStdString(StatusGlyphPanel::versionText(RangeTable.version, RangeTable.build)))
          .arg(RangeTable.count);
  // The panel reports itself connected only when the present instrument is the simulated one.
  simPanel->showConnected(present && simInstrument_, info);
}

void TForm1::setupChannelsForScenario(const std::string& scenario) {
  // Each input line from 1 to kInputLines that is missing from the scenario is switched off, with
  // an empty name, but keeps its current range.
  if (!DevicePresent) return;
  const std::vector<ScenarioLine> lines = scenarioLines(scenario, RangeTable);
  ChannelTableModel& table = channelTable->table();
  for (int n = 1; n <= kInputLines; ++n) {
    const auto line = std::find_if(lines.begin(), lines.end(), [n](const ScenarioLine& l) { return l.line == n; });
    if (line != lines.end())
      table.setLine(n, true, line->name, line->type, line->range, line->comment);
    else
      table.setLine(n, false, "", 0, table.range(n), "");
  }
  // The motor tester looks for the scenario's sync clamp on its line.
  for (const ScenarioLine& line : lines) {
    if (!line.sync) continue;
    // Both sync boxes select the line's number if they list it; with several sync lines the last
    // one wins.
    for (QComboBox* box : {motorPage->CLSYNCCHBOX, motorPage->DISSYNCCHBOX})
      if (const int at = box->findText(QString::number(line.line)); at >= 0) box->setCurrentIndex(at);
  }
  myGrid1->viewport()->update();
  if (currentPage() == Page::Oscilloscope) oscPage->ActivateLivePage();
}

// --- Timers ---

void TForm1::Timer1Timer() { StatusPanel[0]->setText(QString("%1 Гц ").arg(instrument().currentRate())); }

// While the calibration window is open, every input uses the range that window is calibrating
// instead of its channel-table range.
std::array<int, kInputLines> TForm1::voltmeterRanges() const {
  std::array<int, kInputLines> ranges{};
  for (int n = 1; n <= kInputLines; ++n)
    ranges[size_t(n - 1)] =
        calibrateForm->isVisible() ? calibrateForm->model().Range() : channelTable->table().range(n);
  return ranges;
}

void TForm1::VoltMetrTimerUSBTimer() {
  // The flag stops a second reading from starting, since CheckDevice pumps events through
  // processMessages and the timer can fire again meanwhile.
  if (!DevicePresent || Running || voltmeterReading_) return;
  voltmeterReading_ = true;
  const std::array<int, kInputLines> ranges = voltmeterRanges();
  TAT89DriverLoader instrument;  // forwards to the connected instrument
  std::optional<LineCodes> codes;
  try {
    instrument.setInputRanges(ranges);
    // Codes are read only when the health check passes; otherwise `codes` stays empty and the
    // labels are left unchanged.
    if (deviceCheck.CheckDevice(instrument, processMessages)) codes = readLineCodes(instrument);
  } catch (const std::exception&) {
    // An instrument that failed: the voltmeter keeps its last reading.
  }
  voltmeterReading_ = false;
  if (!codes) return;
  for (int i = 0; i < kInputLines; ++i) {
    // A line the reading did not see keeps its last text.
    if (!codes->seen[size_t(i)]) continue;
    const int range = ranges[size_t(i)];
    const uint8_t code = convertCode(range, i, codes->code[size_t(i)]);
    // The raw code is first converted for its range and line, then placed between that range's
    // bottom and top to give volts.
    const double volts = voltageOfCode(RangeTable.Bottom(range), RangeTable.Top(range), code);
    voltmeterLabels[size_t(i)]->setText(
        QString("%1: %2 В").arg(i + 1).arg(QString::fromStdString(formatFloat("0.00", volts))));
  }
}

// --- Calibration ---

void TForm1::N6Click() {
  if (!DevicePresent) return;
  // Calibration re-initialises the instrument to read every input: a live
  // mode would get its blocks.
  stopLiveModes();
  // The voltmeter may run while the window is open.
  const bool wasSuspended = voltmeter.count() > 0;
  if (wasSuspended) resumeVoltmeter();
  calibrateForm->exec();
  if (wasSuspended) suspendVoltmeter();
}
