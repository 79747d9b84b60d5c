/*
 * Hosts the motor tester page: a wrapping control bar, a settings group and three bar charts
 * around a shared draw window, with a MotorTester loop stepped by a LivePump while the shared
 * Running flag and the loop allow it. Before each step syncSettings copies the controls into the
 * loop's settings, so a change applies at the next step. A shown pass comes back through the
 * display's onShown to passShown, which updates rpm, progress, indicators and charts. A run starts
 * through beginRun, PrepareMotorTester, startSource and readStartSettings, and StopMotorTester
 * undoes it, waiting while a step is under way.
 */
#include "acquisition/ui/motorpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "acquisition/inputlines.h"
#include "acquisition/livestart.h"
#include "acquisition/oscilloscope.h"
#include "acquisition/ui/livereading.h"
#include "acquisition/ui/motorcharts.h"
#include "acquisition/ui/motorview.h"
#include "common/ui/controls.h"
#include "common/ui/filedialogs.h"
#include "common/ui/flowlayout.h"
#include "common/ui/qtpaint.h"
#include "common/ui/userprompt.h"
#include "recording/formatfloat.h"
#include "recording/recerror.h"
#include "view/ui/oscdraw.h"

namespace {

const char* const kFiringOrders[] = {"1-3-4-2",
                                     "1-2-4-3",
                                     "1-3-2",
                                     "1-2-3",
                                     "1-2",
                                     "1",
                                     "1-2-4-5-3",
                                     "1-5-3-6-2-4",
                                     "1-4-2-5-3-6",
                                     "1-2-3-4-5-6",
                                     "1-4-7-3-6-2-5",
                                     "1-5-4-8-6-3-7-2",
                                     "1-8-4-3-6-5-7-2",
                                     "1-2-7-8-4-5-6-3",
                                     "1-8-7-2-6-5-4-3-9"};
const char* const kScreenLengths[] = {"1", "2", "3", "4", "5", "6", "7", "8", "10", "15", "20", "30", "50", "100"};
// The level lines stay this long after a level bar last moved.
constexpr int kShowLevelsMs = 2000;
// Choosing the ignition type sets the sync level its clamp usually needs.
constexpr int kClassicSyncLevel = 105;
constexpr int kDisSyncLevel = 200;

// Shorthand for the std::string to QString conversions this page makes.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A caption and its controls, kept on one row when the bar wraps.
template <typename... Widgets>
QWidget* labelled(const QString& caption, Widgets*... widgets) {
  auto* group = new QWidget;
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(new QLabel(caption));
  (row->addWidget(widgets), ...);
  return group;
}

// Makes a button checkable or not, and returns it so creation and setup stay in one expression.
QToolButton* checkable(QToolButton* button, bool on) {
  button->setCheckable(on);
  return button;
}

QScrollBar* levelBar(const char* name, int value, const QString& hint) {
  auto* bar = new QScrollBar(Qt::Horizontal);
  bar->setObjectName(name);
  // The level bars cover a raw code's 0..255.
  bar->setRange(0, 255);
  bar->setValue(value);
  bar->setToolTip(hint);
  bar->setMinimumWidth(110);
  return bar;
}

QLineEdit* levelText(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setMaximumWidth(36);
  return edit;
}

QLabel* indicator(const char* name, const QString& hint) {
  auto* shape = new QLabel("●");
  shape->setObjectName(name);
  shape->setStyleSheet("color: red");
  shape->setToolTip(hint);
  shape->setVisible(false);
  return shape;
}

void setColorButton(QToolButton* button, TColor color) {
  // The button shows the colour as its background, by the colour's name.
  button->setStyleSheet(QString("background-color: %1").arg(toQColor(color).name()));
}

}  // namespace

MotorTesterPage::MotorTesterPage(ToscDrawWindow* view, uint8_t* liveBuffer, int64_t liveBytes, QWidget* parent)
    : QWidget(parent), Draw2(view) {
  setObjectName("MotorPage");
  display_ = std::make_unique<DrawWindowMotorDisplay>(*view, state_);
  loop_ = std::make_unique<MotorTester>(*display_, liveBuffer, liveBytes);
  display_->follow(loop_->settings);
  display_->onShown = [this](const MotorPass& pass) { passShown(pass); };
  buildControls();
  buildSettingsGroup();
  connectControls();
  loop_->onPass = [this](const MotorPass& pass) {
    // A pass that missed its sync does not count as a finished pass, so pause and step mode do not
    // stop on it.
    if (pass.status != MotorPassStatus::SyncMissed) passEnded_ = true;
  };
  loop_->onReplayPosition = [this](uint32_t frames) {
    // The scroll bar takes int, so larger frame counts are clamped to INT_MAX.
    ScrollBar11->setValue(int(std::min<uint32_t>(frames, INT_MAX)));
  };
  loop_->onAutoInvert = [this](bool syncDown, uint8_t level) {
    // The polarity and level that auto-inversion found are put into the controls; otherwise the
    // next syncSettings would overwrite them with the old ones.
    MTinv2->setChecked(syncDown);
    ScrollBar7->setValue(level);
  };
  pump_.running = [this] { return *Running && loop_->Running(); };
  pump_.step = [this] {
    // passEnded_ is cleared before the step; onPass sets it during the step, and hold reads it
    // right after.
    syncSettings();
    passEnded_ = false;
    return loop_->step();
  };
  // Paused after a pass: releasing PauseBtn starts the pump again.
  pump_.hold = [this] {
    // In step mode during a replay, each finished pass presses PauseBtn, so every cycle waits for
    // its release.
    if (passEnded_ && runningReplay_ && StepBtn->isChecked()) PauseBtn->setChecked(true);
    return passEnded_ && PauseBtn->isChecked();
  };
  // The pump runs this when the loop ends or a step throws, after its failure text is shown.
  pump_.stopped = [this] { StopMotorTester(); };
  pump_.failureText = "Ошибка 00020";
  pump_.status = [this](const QString& text) { status(text); };
  showmetersTimer.setSingleShot(true);
  showmetersTimer.setInterval(kShowLevelsMs);
  // The timer fires kShowLevelsMs after the level bars last moved and hides the level lines; the
  // picture is redrawn only while a run is on.
  connect(&showmetersTimer, &QTimer::timeout, this, [this] {
    state_.showLevels = false;
    if (*Running && loop_->Running()) display_->changed();
  });
  chooseReplayFile = [this] {
    return chooseFileToOpen(this, "Мотортестер: воспроизвести запись", ReplayFolder, FileFilter::Recordings);
  };
  // Without an instrument the tester can only replay.
  MtFromFile->setChecked(!DevicePresent);
  // The handlers run once, so the state derived from the controls matches their initial values.
  LevelChange();
  // LevelChange above started the timer and showed the level lines; this undoes that, so nothing
  // shows before the user moves a bar.
  showmetersTimer.stop();
  state_.showLevels = false;
  MTCountChange();
  CheckBox6Click();
  DISAUTOClick();
  OSCFromFileClick2();
}

// The main window is half gone by now: stop the instrument, call none of
// its hooks.
MotorTesterPage::~MotorTesterPage() {
  // The pump stops first, so no timer tick steps the loop while it is being stopped; the
  // instrument is then halted in the way that fits a replay or a live run.
  pump_.stop();
  loop_->stop();
  source_.haltInstrument(runningReplay_);
}

// --- Controls ---

void MotorTesterPage::buildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  MotorTestStart = makeToolButton("MotorTestStart", "start", "Запуск и остановка мотортестера (F5)", true);
  MotorTestStart->setText("Запуск");
  MotorTestStart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The button keeps the width of its widest caption, so the bar does not reflow when the caption
  // changes between start and stop.
  keepWidthForCaptions(MotorTestStart, {"Запуск", "Стоп"});
  MtFromFile = makeToolButton("MtFromFile", "from-file", "Воспроизводить запись вместо прибора", true);
  MtFromFile->setText("Из файла");
  MtFromFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  PauseBtn = checkable(makeTextButton("PauseBtn", "Пауза", "Пауза после каждого цикла"), true);
  StepBtn = checkable(makeTextButton("StepBtn", "Шаг", "По одному циклу (воспроизведение)"), true);
  Igntype = new QComboBox;
  Igntype->setObjectName("Igntype");
  Igntype->addItems({"Классическое зажигание", "DIS"});
  Igntype->setToolTip("Тип зажигания");
  MTCount = new QSpinBox;
  MTCount->setObjectName("MTCount");
  // The cylinder count can be 1 up to kMotorPositions.
  MTCount->setRange(1, kMotorPositions);
  MTCount->setValue(4);
  MTCount->setToolTip("Число цилиндров");
  // The firing-order list is editable; MTCountChange keeps its choice consistent with the cylinder
  // count.
  OrderBox = makeEntryBox("OrderBox", kFiringOrders, 9);
  OrderBox->setToolTip("Порядок работы цилиндров");
  MTScreenLength = makeEntryBox("MTScreenLength", kScreenLengths, 3);
  MTScreenLength->setCurrentText("10");
  MTScreenLength->setToolTip("Время на цилиндр, мс");
  ParadButton = checkable(makeTextButton("ParadButton", "Парад", "Цилиндры друг за другом"), true);
  RasterButton = checkable(makeTextButton("RasterButton", "Растр", "Цилиндры друг над другом"), true);
  // In the button group Parade and Raster exclude each other, so exactly one layout is pressed.
  auto* layouts = new QButtonGroup(this);
  layouts->addButton(ParadButton);
  layouts->addButton(RasterButton);
  ParadButton->setChecked(true);
  MtSynxVisible = checkable(makeTextButton("MtSynxVisible", "Синхр.", "Показывать канал синхронизации"), true);
  MtSynxVisible->setChecked(true);
  SpeedButton19 = makeToolButton("SpeedButton19", "measure-time", "Измерение времени и напряжения", true);
  Watch25 = checkable(makeTextButton("Watch25", "Затух.", "Уровень затухания над каждой искрой"), true);
  RPMLabel = new QLabel("...");
  RPMLabel->setObjectName("RPMLabel");
  RPMLabel->setMinimumWidth(60);
  RPMLabel->setStyleSheet("font-weight: bold");
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 8000);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumWidth(120);

  MTinv2 = checkable(makeTextButton("MTinv2", "Синхр. ↓", "Фронт синхронизации: спад напряжения"), true);
  MTInv = checkable(makeTextButton("MTInv", "Искра ↓", "Искра отрицательная (датчик не инвертирован)"), true);
  AUTOINV = checkable(makeTextButton("AUTOINV", "Авто", "Подбирать полярность и уровень синхронизации"), true);
  DISCH = checkable(makeTextButton("DISCH", "1 цил. −", "DIS: первый цилиндр на датчике отрицательной искры"), true);
  DISAUTO = checkable(makeTextButton("DISAUTO", "DIS вручную", "DIS: задать полярность первого цилиндра"), true);
  // These three start pressed; syncSettings passes their pressed state on to the loop as it is.
  MTinv2->setChecked(true);
  MTInv->setChecked(true);
  DISCH->setChecked(true);
  CheckBox4 = new QCheckBox("Без таблицы кодов");
  CheckBox4->setObjectName("CheckBox4");
  CheckBox6 = new QCheckBox("Затухание вручную");
  CheckBox6->setObjectName("CheckBox6");
  ScrollBar7 = levelBar("ScrollBar7", 253, "Уровень синхронизации");
  ScrollBar8 = levelBar("ScrollBar8", 140, "Уровень пробоя");
  ScrollBar9 = levelBar("ScrollBar9", 128, "Уровень затухания");
  SYNCH_VALE = levelText("SYNCH_VALE");
  BREAKDOWN_VALE = levelText("BREAKDOWN_VALE");
  ATTENUATION_VALE = levelText("ATTENUATION_VALE");
  // The labels that repeat the sync and breakdown levels: the boxes beside
  // the bars show the same numbers, so the labels stay out of the bar.
  SYNCH_VALET = new QLabel(this);
  SYNCH_VALET->setObjectName("SYNCH_VALET");
  SYNCH_VALET->hide();
  PROB = new QLabel(this);
  PROB->setObjectName("PROB");
  PROB->hide();
  Shape17 = indicator("Shape17", "Нет синхронизации: настройте уровень");
  Shape18 = indicator("Shape18", "Нет синхронизации: включите канал синхронизации");
  ScrollBar10 = new QScrollBar(Qt::Horizontal);
  ScrollBar10->setObjectName("ScrollBar10");
  // The pause after a replayed cycle is 0..1000 ms, 100 by default; it reaches the loop as
  // replayWaitMs.
  ScrollBar10->setRange(0, 1000);
  ScrollBar10->setValue(100);
  ScrollBar10->setToolTip("Воспроизведение: пауза после цикла, мс");
  ScrollBar10->setMinimumWidth(80);

  // One flow of controls: on a narrow screen they wrap onto more rows.
  auto* bar = new FlowLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{MotorTestStart, MtFromFile, PauseBtn, StepBtn}) bar->addWidget(w);
  bar->addSpacing(8);
  bar->addWidget(Igntype);
  bar->addWidget(labelled("Цилиндров:", MTCount));
  bar->addWidget(labelled("Порядок:", OrderBox));
  bar->addWidget(labelled("мс на цилиндр:", MTScreenLength));
  bar->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{ParadButton, RasterButton, MtSynxVisible, SpeedButton19, Watch25})
    bar->addWidget(w);
  bar->addSpacing(8);
  bar->addWidget(labelled("об/мин:", RPMLabel));
  bar->addWidget(ProgressBar1);
  bar->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{MTinv2, MTInv, AUTOINV, DISAUTO, DISCH}) bar->addWidget(w);
  bar->addSpacing(8);
  bar->addWidget(labelled("Синхр.:", Shape17, ScrollBar7, SYNCH_VALE));
  bar->addWidget(labelled("Пробой:", ScrollBar8, BREAKDOWN_VALE));
  bar->addWidget(labelled("Затухание:", ScrollBar9, ATTENUATION_VALE));
  bar->addWidget(CheckBox6);
  bar->addWidget(CheckBox4);
  bar->addWidget(labelled("Пауза:", ScrollBar10));
  bar->addWidget(Shape18);
  layout->addLayout(bar);
  // Stretch 1 gives the draw window all the height that the bar, replay bar and charts leave.
  layout->addWidget(Draw2, 1);
  ScrollBar11 = new QScrollBar(Qt::Horizontal);
  ScrollBar11->setObjectName("ScrollBar11");
  ScrollBar11->setEnabled(false);  // shows the replay position
  layout->addWidget(ScrollBar11);
  charts_ = std::make_unique<MotorCharts>();
  layout->addWidget(charts_.get());
}

void MotorTesterPage::buildSettingsGroup() {
  auto* group = new QGroupBox("Мотортестер");
  group->setObjectName("MotorSettingsGroup");
  settingsGroup = group;
  auto* grid = new QGridLayout(group);
  // The pickups take lines 1 (and 2 for DIS): the clamp any line after them.
  auto channelBox = [](const char* name, int firstLine, int line) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (int k = firstLine; k <= kInputLines; ++k) box->addItem(QString::number(k));
    box->setCurrentIndex(line - firstLine);
    return box;
  };
  CLSYNCCHBOX = channelBox("CLSYNCCHBOX", 2, 3);
  DISSYNCCHBOX = channelBox("DISSYNCCHBOX", 3, 3);
  HotSparkColorBtn = checkable(makeTextButton("HotSparkColorBtn", "", "Цвет датчика искры"), false);
  SynhroMTBtn = checkable(makeTextButton("SynhroMTBtn", "", "Цвет канала синхронизации"), false);
  setColorButton(HotSparkColorBtn, state_.hotSparkColor);
  setColorButton(SynhroMTBtn, state_.synhroMTColor);
  grid->addWidget(new QLabel("Канал синхронизации, классическое зажигание:"), 0, 0);
  grid->addWidget(CLSYNCCHBOX, 0, 1);
  grid->addWidget(new QLabel("Канал синхронизации, DIS:"), 1, 0);
  grid->addWidget(DISSYNCCHBOX, 1, 1);
  grid->addWidget(new QLabel("Цвет искры:"), 2, 0);
  grid->addWidget(HotSparkColorBtn, 2, 1);
  grid->addWidget(new QLabel("Цвет синхронизации:"), 3, 0);
  grid->addWidget(SynhroMTBtn, 3, 1);
}

void MotorTesterPage::connectControls() {
  connect(MotorTestStart, &QToolButton::clicked, this, &MotorTesterPage::MotorTestStartClick);
  connect(MtFromFile, &QToolButton::clicked, this, &MotorTesterPage::OSCFromFileClick2);
  connect(PauseBtn, &QToolButton::toggled, this, [this](bool down) {
    // Released: the loop goes on at once.
    if (!down && *Running && loop_->Running() && timerPaced_ && !pump_.active() && !pump_.stepping()) pump_.start(0);
  });
  connect(Igntype, &QComboBox::activated, this, &MotorTesterPage::IgntypeChange);
  connect(MTCount, &QSpinBox::valueChanged, this, &MotorTesterPage::MTCountChange);
  connect(DISCH, &QToolButton::toggled, this, &MotorTesterPage::MTCountChange);
  connect(DISAUTO, &QToolButton::clicked, this, &MotorTesterPage::DISAUTOClick);
  connect(CheckBox6, &QCheckBox::toggled, this, &MotorTesterPage::CheckBox6Click);
  connect(MtSynxVisible, &QToolButton::clicked, this, &MotorTesterPage::CheckBox3Click);
  connect(SpeedButton19, &QToolButton::clicked, this, &MotorTesterPage::SpeedButton19Click);
  connect(Watch25, &QToolButton::toggled, this, [this](bool down) {
    state_.Watch25 = down;
    display_->changed();
  });
  // All three level bars go through LevelChange, which refreshes the text boxes that syncSettings
  // reads.
  for (QScrollBar* bar : {ScrollBar7, ScrollBar8, ScrollBar9})
    connect(bar, &QScrollBar::valueChanged, this, &MotorTesterPage::LevelChange);
  connect(OrderBox, &EntryBox::entered, this, [this] {
    state_.firingOrder = OrderBox->currentText().toStdString();
    display_->changed();
  });
  auto chooseColor = [this](QToolButton* button, TColor& color) {
    const QColor chosen = QColorDialog::getColor(toQColor(color), this);
    // A cancelled dialog returns an invalid colour, which leaves the colour unchanged.
    if (!chosen.isValid()) return;
    color = fromQColor(chosen);
    setColorButton(button, color);
  };
  connect(HotSparkColorBtn, &QToolButton::clicked, this,
          [=, this] { chooseColor(HotSparkColorBtn, state_.hotSparkColor); });
  connect(SynhroMTBtn, &QToolButton::clicked, this, [=, this] { chooseColor(SynhroMTBtn, state_.synhroMTColor); });
}

bool MotorTesterPage::replaying() const { return MtFromFile->isChecked(); }

const MotorScene& MotorTesterPage::scene() const { return display_->scene(); }

void MotorTesterPage::status(const QString& text) {
  if (setStatusText) setStatusText(text);
}

void MotorTesterPage::message(const QString& text) { userprompt::message(this, text); }

// The controls as the loop reads them; before every step, so that a change
// takes effect at the next one.
void MotorTesterPage::syncSettings() {
  MotorSettings& s = loop_->settings;
  // Combo index 1 is DIS, index 0 classic ignition.
  s.dis = Igntype->currentIndex() == 1;
  s.cylinders = MTCount->value();
  // Text that is not a whole number falls back to 10, and the result is kept in
  // 1..kMaxMotorScreenMs: "abc" gives 10, "0" gives 1.
  s.screenLengthMs = std::clamp(strictInteger(MTScreenLength->currentText()).value_or(10), 1, kMaxMotorScreenMs);
  // The levels come from the boxes that LevelChange fills from the bars, so they are 0..255 and
  // fit a uint8_t.
  s.syncLevel = uint8_t(SYNCH_VALE->text().toInt());
  s.breakdownLevel = uint8_t(BREAKDOWN_VALE->text().toInt());
  s.attenuationLevel = uint8_t(ATTENUATION_VALE->text().toInt());
  s.MTinv2 = MTinv2->isChecked();
  s.MTInv = MTInv->isChecked();
  s.AUTOINV = AUTOINV->isChecked();
  s.attenuationByHand = CheckBox6->isChecked();
  // Code-table conversion is on while "no code table" is unticked.
  s.convertDevice = !CheckBox4->isChecked();
  s.raster = RasterButton->isChecked();
  s.DisFlip = makeDisFlip(s.count(), DISCH->isChecked());
  s.replayWaitMs = ScrollBar10->value();
  state_.firingOrder = OrderBox->currentText().toStdString();
  state_.SyncChannel = SyncChannel;
}

// --- Start and stop ---

void MotorTesterPage::releaseStart() {
  const QSignalBlocker block(MotorTestStart);
  // The button's signals are blocked, so unchecking it triggers no handler.
  MotorTestStart->setChecked(false);
}

void MotorTesterPage::MotorTestStartClick() {
  // A paused demonstration may take the click and resume instead of starting a run.
  if (resumeDemo && resumeDemo()) return;
  if (!beginRun()) return;
  // timerPaced_ is set only after beginRun succeeds, since beginRun clears it first; the PauseBtn
  // handler relies on it.
  timerPaced_ = true;
  pump_.start(0);
}

bool MotorTesterPage::beginRun() {
  timerPaced_ = false;
  Draw2->ScaleWithWindow = true;
  if (selectFullRate) selectFullRate();
  ExtraDelay = 0;
  // A click during a run stops it; false keeps the caller from starting the pump.
  if (*Running) {
    StopMotorTester();
    return false;
  }
  PauseBtn->setEnabled(true);
  // Stepping one cycle at a time is offered only for a replay.
  StepBtn->setEnabled(replaying());
  StepBtn->setChecked(false);
  // The sync line is taken from the box of the chosen ignition type; a replay later replaces it
  // with the recording's last channel.
  SyncChannel = (Igntype->currentIndex() == 1 ? DISSYNCCHBOX : CLSYNCCHBOX)->currentText().toInt();
  if (!PrepareMotorTester()) {
    releaseStart();
    return false;
  }
  // The settings are synced first so the screen length uses the current controls: per-cylinder
  // length times the count, e.g. 10 ms and 4 give 40 ms.
  syncSettings();
  Draw2->setScreenLengthMS(loop_->settings.screenMs() * loop_->settings.count());
  // On failure the run is undone and the replay's recording is closed again.
  if (!startSource() || !readStartSettings()) {
    StopMotorTester();
    Draw2->closeRecording();
    return false;
  }
  SetMotorDisplayStart();
  *Running = true;
  state_.Running = true;
  state_.LayoutState = 0;
  state_.havePass = false;
  state_.NoSync = false;
  display_->changed();
  // Redraws are suspended around the caption and axis change, so they show together in one redraw.
  Draw2->model.suspendRedraw();
  MotorTestStart->setText("Стоп");
  Draw2->setShowHorAxis(true);
  Draw2->model.resumeRedraw();
  Igntype->setEnabled(false);
  Draw2->model.SelectedId = 1;
  syncSettings();
  // The loop starts with the source, the replay flag, the channel offset, the scan table and the
  // combined rate set up above.
  loop_->start(MotorStart{source_.get(), runningReplay_, channelOffset_, &scanTable_, totalRate_});
  return true;
}

bool MotorTesterPage::PrepareMotorTester() {
  const bool replay = replaying();
  // Without an instrument only a replay can start; this refusal shows no message.
  if (!replay && !DevicePresent) return false;
  Draw2->closeRecording();
  Draw2->model.resetForLoad(kStreamRecording);
  // The model forgets the previous run's live frames before a new source is set up.
  Draw2->model.setLiveFrames(nullptr, 0, 0);
  source_.take().onmessage = [this](const std::string& text) { message(q(text)); };
  // An extra delay applies when source_ owns its source; a replay sets its own in prepareReplay.
  if (source_.owns()) ExtraDelay = kOwnSourceExtraDelayMs;
  runningReplay_ = replay;
  if (replay ? !prepareReplay() : !prepareDevice()) return false;
  OscModel& model = Draw2->model;
  // A run without channels cannot start.
  if (model.channelCount() == 0) return false;
  model.channelAt(0)->Divisions = 30;  // one division is 1 kV
  MotorTestStart->setChecked(true);
  // The combined rate is the file's per-channel rate times its channels (10000 Hz and 3 channels
  // give 30000); a live run uses kMotorDeviceRate.
  totalRate_ = replay ? model.freq() * model.channelCount() : kMotorDeviceRate;
  model.resetChannels(totalRate_);
  return true;
}

// The recording the user picks: its header only, and its channels as the
// display's. A recording that does not fit the ignition type is refused
// with the reason.
bool MotorTesterPage::prepareReplay() {
  OscModel& model = Draw2->model;
  ExtraDelay = kReplayExtraDelayMs;
  replayFile_ = chooseReplayFile ? chooseReplayFile() : QString();
  // A cancelled file choice refuses without a message.
  if (replayFile_.isEmpty()) {
    model.resetChannels(100000);
    return false;
  }
  QString problem;
  try {
    Draw2->readRecording(replayFile_.toStdString(), kHeaderOnly);
    problem = q(checkMotorRecording(model, Igntype->currentIndex() == 1, state_.channels));
  } catch (const RecordingError&) {
    problem = kMotorOpenFailed;
  }
  // A refused recording is reported, the model is reset to the device rate, the file is closed and
  // any run is stopped.
  if (!problem.isEmpty()) {
    message(problem);
    model.resetChannels(kMotorDeviceRate);
    Draw2->closeRecording();
    StopMotorTester();
    return false;
  }
  // In a recording the sync clamp is the last channel.
  SyncChannel = state_.channels.back().id;
  // The replay bar covers the file less one screen: 20000 Hz and 40 ms make 800 frames, so 100000
  // frames give a range of 0..99200.
  const int64_t screenFrames = int64_t(model.freq()) * Draw2->ScreenLengthMS() / 1000;
  ScrollBar11->setRange(0, int(std::clamp<int64_t>(int64_t(model.filelen) - screenFrames, 0, INT_MAX)));
  ScrollBar11->setValue(0);
  return true;
}

// The pickup(s) and the sync clamp from their lines of the channel table.
bool MotorTesterPage::prepareDevice() {
  if (!channelTable) return false;
  state_.channels.clear();
  const bool dis = Igntype->currentIndex() == 1;
  std::vector<int> lines{1};
  if (dis) lines.push_back(2);
  lines.push_back(SyncChannel);
  for (int line : lines) {
    const int range = channelTable->range(line);
    // The range code is clamped to 0..kMaxRanges-1, so it fits the uint8_t field even when the
    // table gives -1.
    const MotorChannelSpec spec{line,
                                channelTable->name(line),
                                RangeTable.Bottom(range),
                                RangeTable.Top(range),
                                uint8_t(std::clamp(range, 0, kMaxRanges - 1)),
                                channelTable->type(line),
                                channelTable->comment(line),
                                0};
    state_.channels.push_back(spec);
    Draw2->model.addChannel(spec.id, spec.name, spec.minValue, spec.maxValue, spec.rangeCode, spec.typeCode,
                            spec.comment);
  }
  return true;
}

bool MotorTesterPage::startSource() {
  TAT89DriverLoader& source = *source_.get();
  if (runningReplay_) {
    if (!source.OpenRecording(replayFile_.toStdString())) return false;
  } else {
    std::array<bool, kInputLines> enabled{};
    std::array<int, kInputLines> ranges{};
    for (const MotorChannelSpec& spec : state_.channels) {
      if (spec.id < 1 || spec.id > kInputLines) return false;
      enabled[size_t(spec.id - 1)] = true;
      ranges[size_t(spec.id - 1)] = spec.rangeCode;
    }
    // The scan table is built from the enabled lines and their ranges; the loop later gets it
    // through MotorStart.
    if (!buildScanTable(source, enabled, ranges, scanTable_)) return false;
  }
  ScrollBar11->setVisible(runningReplay_);
  // The voltmeter is held only once the source has started; StopMotorTester releases it.
  holdVoltmeter();
  return true;
}

bool MotorTesterPage::readStartSettings() {
  const auto reading = readLiveSettings(runningReplay_);
  if (const QString* problem = std::get_if<QString>(&reading)) {
    message(*problem);
    return false;
  }
  // The offset is read here and passed to the loop when it starts.
  channelOffset_ = std::get<LiveReading>(reading).channelOffset;
  return true;
}

void MotorTesterPage::SetMotorDisplayStart() { Draw2->model.setLiveFrames(loop_->DisplayRecord(), 0, 0); }

void MotorTesterPage::StopMotorTester() {
  *Running = false;
  // The flags are cleared and the picture redrawn before the loop stops, so the display shows the
  // stop even when the rest waits for the step to finish.
  state_.Running = false;
  display_->changed();
  loop_->stop();
  if (pump_.stepping()) return;  // the step under way finishes first; the pump then comes back here
  pump_.stop();
  releaseStart();
  MotorTestStart->setText("Запуск");
  // The source is released in the way that fits a replay or a live run.
  source_.release(runningReplay_);
  PauseBtn->setEnabled(false);
  StepBtn->setEnabled(false);
  StepBtn->setChecked(false);
  Igntype->setEnabled(true);
  // This is safe to reach without a hold, since releaseVoltmeter resumes only after holdVoltmeter.
  releaseVoltmeter();
}

// --- What a pass shows beside the view ---

void MotorTesterPage::passShown(const MotorPass& pass) {
  {
    // The raster releases MtSynxVisible.
    const QSignalBlocker block(MtSynxVisible);
    // The button follows state_, which the display may change, not the other way round.
    MtSynxVisible->setChecked(state_.MtSynxVisible);
  }
  if (pass.measured) {
    // Above 15000 rpm the label shows "..." as it does without sync.
    RPMLabel->setText(pass.rpm > 15000 ? "..." : q(formatFloat("0.", pass.rpm)));
    // The progress is clamped to the bar's 0..8000.
    ProgressBar1->setValue(std::clamp(pass.progress, ProgressBar1->minimum(), ProgressBar1->maximum()));
  } else if (pass.noSync) {
    RPMLabel->setText("...");
  }
  showIndicators();
  // The charts get the display's bars for this pass.
  charts_->show(display_->bars());
}

void MotorTesterPage::showIndicators() {
  Shape17->setVisible(state_.Shape17);
  Shape18->setVisible(state_.Shape18);
}

// --- Handlers ---

void MotorTesterPage::OSCFromFileClick2() {
  // Switching between file and instrument stops a run first.
  if (*Running) StopMotorTester();
  ExtraDelay = 0;
  activatePage();
  // Step is offered only for a running replay.
  StepBtn->setEnabled(replaying() && *Running);
  ScrollBar11->setVisible(replaying());
}

void MotorTesterPage::IgntypeChange() {
  if (Igntype->currentIndex() == 1)
    DISClick();
  else
    ClassicClick();
}

void MotorTesterPage::DISClick() {
  // DIS also recomputes DisFlip and the firing order for the cylinder count.
  ScrollBar7->setValue(kDisSyncLevel);
  MTCountChange();
}

void MotorTesterPage::ClassicClick() { ScrollBar7->setValue(kClassicSyncLevel); }

void MotorTesterPage::MTCountChange() {
  // DisFlip is updated right away, not only at the next syncSettings.
  loop_->settings.DisFlip = makeDisFlip(MTCount->value(), DISCH->isChecked());
  std::vector<std::string> items;
  for (int i = 0; i < OrderBox->count(); ++i) items.push_back(OrderBox->itemText(i).toStdString());
  // The chosen order is replaced only when a matching index is found that differs from the current
  // text; a negative result leaves a typed order as it is.
  const int selected = consistentFiringOrder(items, OrderBox->findText(OrderBox->currentText()), MTCount->value());
  if (selected >= 0 && OrderBox->currentText() != OrderBox->itemText(selected)) OrderBox->setCurrentIndex(selected);
  state_.firingOrder = OrderBox->currentText().toStdString();
  display_->changed();
}

// The first cylinder's polarity can be set only when DIS is set by hand.
void MotorTesterPage::DISAUTOClick() { DISCH->setEnabled(DISAUTO->isChecked()); }

void MotorTesterPage::CheckBox6Click() { ScrollBar9->setEnabled(CheckBox6->isChecked()); }

void MotorTesterPage::CheckBox3Click() {
  state_.MtSynxVisible = MtSynxVisible->isChecked();
  // With the sync channel hidden, its level bar is disabled.
  ScrollBar7->setEnabled(MtSynxVisible->isChecked());
  LevelChange();
  // Layout state 1 has its layout applied again, so the sync channel's visibility shows at once.
  if (state_.LayoutState == 1) display_->applyLayout();
}

void MotorTesterPage::LevelChange() {
  const QString sync = QString::number(ScrollBar7->value());
  const QString breakdown = QString::number(ScrollBar8->value());
  SYNCH_VALE->setText(sync);
  SYNCH_VALET->setText(sync);
  BREAKDOWN_VALE->setText(breakdown);
  PROB->setText(breakdown);
  ATTENUATION_VALE->setText(QString::number(ScrollBar9->value()));
  state_.showLevels = true;
  // The timer restarts on every move, so the level lines stay for two seconds after the last one.
  showmetersTimer.start();
  syncSettings();
  // The picture is redrawn only during a run.
  if (*Running) display_->changed();
}

void MotorTesterPage::SpeedButton19Click() { Draw2->setMetermode(SpeedButton19->isChecked()); }

void MotorTesterPage::activatePage() {
  MotorTestStart->setEnabled(replaying() || DevicePresent);
  PauseBtn->setEnabled(*Running);
  CheckBox6Click();
}

void MotorTesterPage::leavingPage() {
  if (*Running) StopMotorTester();
}

// --- Settings ---

void MotorTesterPage::restoreSettings(QSettings& settings) {
  settings.beginGroup("motor");
  // The ignition is clamped to the two items; each missing key keeps the control's current value.
  Igntype->setCurrentIndex(std::clamp(settings.value("ignition", Igntype->currentIndex()).toInt(), 0, 1));
  MTCount->setValue(settings.value("cylinders", MTCount->value()).toInt());
  OrderBox->setCurrentText(settings.value("order", OrderBox->currentText()).toString());
  MTScreenLength->setCurrentText(settings.value("msPerCylinder", MTScreenLength->currentText()).toString());
  ScrollBar7->setValue(settings.value("syncLevel", ScrollBar7->value()).toInt());
  ScrollBar8->setValue(settings.value("breakdownLevel", ScrollBar8->value()).toInt());
  ScrollBar9->setValue(settings.value("attenuationLevel", ScrollBar9->value()).toInt());
  ScrollBar10->setValue(settings.value("replayWaitMs", ScrollBar10->value()).toInt());
  MTinv2->setChecked(settings.value("syncFalling", MTinv2->isChecked()).toBool());
  MTInv->setChecked(settings.value("negativeSpark", MTInv->isChecked()).toBool());
  RasterButton->setChecked(settings.value("raster", false).toBool());
  // Parade is always the opposite of raster.
  ParadButton->setChecked(!RasterButton->isChecked());
  for (QComboBox* box : {CLSYNCCHBOX, DISSYNCCHBOX}) {
    const QString key = box == CLSYNCCHBOX ? "classicSyncChannel" : "disSyncChannel";
    const int at = box->findText(settings.value(key, box->currentText()).toString());
    // A stored line that the box no longer lists is ignored.
    if (at >= 0) box->setCurrentIndex(at);
  }
  state_.hotSparkColor = TColor(settings.value("sparkColor", uint(state_.hotSparkColor)).toUInt());
  state_.synhroMTColor = TColor(settings.value("syncColor", uint(state_.synhroMTColor)).toUInt());
  settings.endGroup();
  setColorButton(HotSparkColorBtn, state_.hotSparkColor);
  setColorButton(SynhroMTBtn, state_.synhroMTColor);
  // The order is reconciled with the restored cylinder count. The level lines that the bars'
  // restored values brought up through LevelChange are hidden again.
  MTCountChange();
  showmetersTimer.stop();
  state_.showLevels = false;
}

void MotorTesterPage::storeSettings(QSettings& settings) const {
  // The keys and group match restoreSettings; colours are stored as unsigned numbers and converted
  // back to TColor there.
  settings.beginGroup("motor");
  settings.setValue("ignition", Igntype->currentIndex());
  settings.setValue("cylinders", MTCount->value());
  settings.setValue("order", OrderBox->currentText());
  settings.setValue("msPerCylinder", MTScreenLength->currentText());
  settings.setValue("syncLevel", ScrollBar7->value());
  settings.setValue("breakdownLevel", ScrollBar8->value());
  settings.setValue("attenuationLevel", ScrollBar9->value());
  settings.setValue("replayWaitMs", ScrollBar10->value());
  settings.setValue("syncFalling", MTinv2->isChecked());
  settings.setValue("negativeSpark", MTInv->isChecked());
  settings.setValue("raster", RasterButton->isChecked());
  settings.setValue("classicSyncChannel", CLSYNCCHBOX->currentText());
  settings.setValue("disSyncChannel", DISSYNCCHBOX->currentText());
  settings.setValue("sparkColor", uint(state_.hotSparkColor));
  settings.setValue("syncColor", uint(state_.synhroMTColor));
  settings.endGroup();
}
