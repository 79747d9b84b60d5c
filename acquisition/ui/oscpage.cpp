/*
 * Builds the oscilloscope page's toolbar over a ToscDrawWindow and runs the Oscilloscope loop
 * through DrawWindowDisplay, stepped by a pump while both *Running and the loop run. Control
 * handlers set page fields (TriggerLevel, TriggerArmed, ExtraDelay, DelayMs), and syncSettings
 * copies them and the buttons into the loop's settings before each step. A start goes
 * StartOscilloscope, beginRun, PrepareOscilloscope (channels from a recording's header or the
 * channel table), startSource and readStartSettings, and then the loop starts. Any failure ends in
 * StopOscilloscope, which releases the source and the voltmeter. Configuration files are read from
 * and written back to the controls.
 */
#include "acquisition/ui/oscpage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include "acquisition/inputlines.h"
#include "acquisition/ui/livereading.h"
#include "acquisition/ui/oscdisplay.h"
#include "common/numbertext.h"
#include "common/ui/controls.h"
#include "common/ui/filedialogs.h"
#include "common/ui/flowlayout.h"
#include "common/ui/userprompt.h"
#include "recording/formatfloat.h"
#include "view/timebasetext.h"
#include "view/ui/oscdraw.h"

namespace {

// The screen lengths ComboBox5 offers; SetOSCScreenLength reads the chosen text back through
// ParseScreenLength.
const char* const kScreenLengths[] = {"1 ms",   "2 ms",   "5 ms",  "10 ms", "20 ms", "50 ms", "100 ms",
                                      "200 ms", "500 ms", "1 sec", "2 sec", "5 sec", "10 sec"};
// Grid intervals in milliseconds; ComboBox2Change stores them in tenths, so "0.2" becomes
// TicksTime 2 and "2000" becomes 20000.
const char* const kGridIntervals[] = {"0.2", "0.4", "1",   "2",   "4",    "10",  "20",
                                      "40",  "100", "200", "400", "1000", "2000"};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The controls are built and connected before the loop's hooks are set, since the hooks reach
// Label46 and the scroll bar; SynhBoxClick and SetOSCScreenLength then bring the loop and the view
// in line with the controls' defaults.
OscilloscopePage::OscilloscopePage(ToscDrawWindow* view, uint8_t* liveBuffer, int64_t liveBytes, QWidget* parent)
    : QWidget(parent), draw1(view) {
  setObjectName("OscPage");
  display_ = std::make_unique<DrawWindowDisplay>(*view);
  loop_ = std::make_unique<Oscilloscope>(*display_, liveBuffer, liveBytes);
  buildControls();
  connectControls();
  // The warning label shows while the loop finds no trigger; repaint paints it at once instead of
  // waiting for the event loop.
  loop_->onNoTrigger = [this](bool visible) {
    Label46->setVisible(visible);
    if (visible) Label46->repaint();
  };
  loop_->onReplayPosition = [this](uint32_t frames) { ShowReplayPosition(frames); };
  loop_->onStatus = [this](const std::string& text) { status(q(text)); };
  // The pump steps only while both the shared running flag and the loop say so, and every step
  // first copies the controls into the loop's settings.
  pump_.running = [this] { return *Running && loop_->Running(); };
  pump_.step = [this] {
    syncSettings();
    return loop_->step();
  };
  // When the pump stops on its own, the page stops just as a Stop click would.
  pump_.stopped = [this] { StopOscilloscope(); };
  pump_.failureText = "Ошибка 00010";
  pump_.status = [this](const QString& text) { status(text); };
  chooseReplayFile = [this] {
    return chooseFileToOpen(this, "Воспроизвести запись", ReplayFolder, FileFilter::Recordings);
  };
  // Without an instrument the oscilloscope can only replay.
  OSCFromFile->setChecked(!DevicePresent);
  SynhBoxClick();
  SetOSCScreenLength();
}

// The main window is half gone by now: release the instrument and the
// source, but call none of its hooks.
OscilloscopePage::~OscilloscopePage() {
  // The pump is stopped first, so that no further step runs on the stopping loop.
  pump_.stop();
  loop_->stop();
  source_.haltInstrument(runningReplay_);
}

void OscilloscopePage::buildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  // One row on a wide screen; on a narrow one the controls wrap onto a
  // second row rather than widen the window.
  auto* panel = new QWidget;
  panel->setObjectName("Panel12");  // the toolbar panel; the settings colour it
  auto* bar = new FlowLayout(panel);
  bar->setContentsMargins(0, 0, 0, 0);
  bar_ = bar;

  // The start button is checkable, and its caption switches between these two texts as a run
  // starts and stops.
  OscInitBtn = makeToolButton("OscInitBtn", "start", "Запуск и остановка осциллографа (F5)", true);
  OscInitBtn->setText("Запуск");
  OscInitBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  keepWidthForCaptions(OscInitBtn, {"Запуск", "Стоп"});
  OSCFromFile = makeToolButton("OSCFromFile", "from-file", "Воспроизводить запись вместо прибора", true);
  OSCFromFile->setText("Из файла");
  OSCFromFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SynxBtn = makeToolButton("SynxBtn", "trigger", "Синхронизация по фронту", true);
  OscChannles = new QComboBox;
  OscChannles->setObjectName("OscChannles");
  OscChannles->setToolTip("Канал синхронизации");
  UPRise = makeToolButton("UPRise", "edge-rise", "По нарастанию напряжения", true);
  DownRise = makeToolButton("DownRise", "edge-fall", "По спаду напряжения", true);
  // The group makes the two edge buttons exclusive; rising is the default.
  auto* edges = new QButtonGroup(this);
  edges->addButton(UPRise);
  edges->addButton(DownRise);
  UPRise->setChecked(true);
  UPEdit = new QLineEdit("0.00");
  UPEdit->setObjectName("UPEdit");
  UPEdit->setToolTip("Уровень синхронизации, В");
  UPEdit->setMaximumWidth(70);
  CentreSinx = makeToolButton("CentreSinx", "trigger-centre", "Точка синхронизации в центре экрана", true);
  drCenter = makeToolButton("drCenter", "align-edges", "Каждый канал от своего фронта", true);
  allcenter = makeToolButton("allcenter", "overlay", "Все каналы в одной полосе", true);
  OSCSYNCHbtn = makeToolButton("OSCSYNCHbtn", "level-pick", "Указать уровень синхронизации на графике", true);
  OSCMeter = makeToolButton("OSCMeter", "measure-time", "Измерение времени и частоты", true);
  KillBtn = makeToolButton("KillBtn", "level-remove", "Убрать линию уровня выбранного канала", false);
  AutoSizeBtn2 = makeToolButton("AutoSizeBtn2", "fit-height", "Уместить каналы по высоте", false);
  OSCTrack = makeToolButton("OSCTrack", "amplitude", "Слежение за амплитудой", true);
  SpeedButton11 = makeToolButton("SpeedButton11", "grid", "Горизонтальная сетка", true);
  OSCPlus = makeToolButton("OSCPlus", "faster", "Воспроизводить быстрее", false);
  OSCMinus = makeToolButton("OSCMinus", "slower", "Воспроизводить медленнее", false);
  // Both boxes are EntryBox; their entered signal, not every edit, applies a value.
  ComboBox5 = makeEntryBox("ComboBox5", kScreenLengths, 7);
  ComboBox5->setCurrentText("20 ms");
  ComboBox2 = makeEntryBox("ComboBox2", kGridIntervals, 5);
  Label46 = new QLabel("Нет синхронизации");
  Label46->setObjectName("Label46");
  Label46->setStyleSheet("color: #ff4040; font-weight: bold");
  Label46->setVisible(false);

  bar->addWidget(OscInitBtn);
  bar->addWidget(OSCFromFile);
  bar->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{SynxBtn, OscChannles, UPRise, DownRise, UPEdit, CentreSinx,
                                                    drCenter, allcenter, OSCSYNCHbtn, OSCMeter, KillBtn})
    bar->addWidget(w);
  bar->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{AutoSizeBtn2, OSCTrack, SpeedButton11, OSCPlus, OSCMinus})
    bar->addWidget(w);
  bar->addSpacing(8);
  auto* screenLabel = new QLabel("Развертка:");
  screenLabel->setObjectName("Label31");
  bar->addWidget(screenLabel);
  bar->addWidget(ComboBox5);
  bar->addWidget(new QLabel("Сетка, мс:"));
  bar->addWidget(ComboBox2);
  bar->addSpacing(8);
  bar->addWidget(Label46);
  layout->addWidget(panel);
  layout->addWidget(draw1, 1);
  ScrollBar13 = new QScrollBar(Qt::Horizontal);
  ScrollBar13->setObjectName("ScrollBar13");
  ScrollBar13->setEnabled(false);  // shows the replay position; not for moving it
  ScrollBar13->setVisible(false);
  layout->addWidget(ScrollBar13);
}

void OscilloscopePage::connectControls() {
  connect(OscInitBtn, &QToolButton::clicked, this, &OscilloscopePage::OscInitBtnClick);
  connect(OSCFromFile, &QToolButton::clicked, this, &OscilloscopePage::OSCFromFileClick);
  connect(SynxBtn, &QToolButton::clicked, this, &OscilloscopePage::SynhBoxClick);
  connect(UPRise, &QToolButton::clicked, this, &OscilloscopePage::syncSettings);
  connect(DownRise, &QToolButton::clicked, this, &OscilloscopePage::syncSettings);
  connect(CentreSinx, &QToolButton::clicked, this, &OscilloscopePage::CentreSinxClick);
  connect(allcenter, &QToolButton::clicked, this, &OscilloscopePage::allcenterClick);
  // The heights are fitted again before the changed alignment reaches the loop.
  connect(drCenter, &QToolButton::clicked, this, [this] {
    draw1->autoSizeChannels();
    syncSettings();
  });
  connect(AutoSizeBtn2, &QToolButton::clicked, this, [this] {
    // Fitting is skipped when there are no channels.
    if (draw1->model.channelCount() > 0) draw1->autoSizeChannels();
  });
  connect(OSCTrack, &QToolButton::toggled, this, [this](bool on) {
    draw1->TrackMVoltage = on;
    draw1->update();
  });
  connect(SpeedButton11, &QToolButton::toggled, this, [this](bool on) { draw1->setShowHorAxis(on); });
  connect(OSCPlus, &QToolButton::clicked, this, &OscilloscopePage::OSCPlusClick);
  connect(OSCMinus, &QToolButton::clicked, this, &OscilloscopePage::OSCMinusClick);
  connect(OSCSYNCHbtn, &QToolButton::clicked, this, &OscilloscopePage::OSCSYNCHbtnClick);
  connect(OSCMeter, &QToolButton::clicked, this, &OscilloscopePage::OSCMeterClick);
  connect(KillBtn, &QToolButton::clicked, this, &OscilloscopePage::KillBtnClick);
  // Both a new channel choice and every keystroke in the level box recompute the trigger code.
  connect(OscChannles, &QComboBox::currentIndexChanged, this, [this] { ApplyTriggerLevel(); });
  connect(UPEdit, &QLineEdit::textChanged, this, [this] { ApplyTriggerLevel(); });
  connect(ComboBox5, &EntryBox::entered, this, &OscilloscopePage::SetOSCScreenLength);
  connect(ComboBox2, &EntryBox::entered, this, &OscilloscopePage::ComboBox2Change);
}

// Replay is simply the From file button's state, whether or not a run is under way.
bool OscilloscopePage::replaying() const { return OSCFromFile->isChecked(); }

void OscilloscopePage::status(const QString& text) {
  if (setStatusText) setStatusText(text);
}

void OscilloscopePage::message(const QString& text) { userprompt::message(this, text); }

// The controls as the loop reads them; runs before every step, so a click
// takes effect at the next one.
void OscilloscopePage::syncSettings() {
  OscSettings& s = loop_->settings;
  // Triggering needs both a level that parsed (TriggerArmed) and the trigger button; level text
  // that does not parse turns it off while the button stays down.
  s.triggered = TriggerArmed && SynxBtn->isChecked();
  s.centre = CentreSinx->isChecked();
  // A disabled drCenter counts as off even when it is checked.
  s.align = drCenter->isChecked() && drCenter->isEnabled();
  s.overlay = allcenter->isChecked();
  s.edges = UPRise->isChecked() ? kEdgeVoltageRises : kEdgeVoltageFalls;
  // No channel chosen (index -1) reads as the first position.
  s.syncIndex = std::max(0, OscChannles->currentIndex());
  s.level = TriggerLevel;
  s.extraDelay = ExtraDelay;
  s.delayMs = DelayMs;
  showTriggerLevel();
}

// The level line on the sync channel while the trigger is on, as the loop
// searches it.
void OscilloscopePage::showTriggerLevel() {
  // -1 hides the line. The line goes on the channel whose id is the selected text, while the loop
  // is given the list index.
  const bool on = TriggerArmed && SynxBtn->isChecked() && !OscChannles->currentText().isEmpty();
  draw1->setTriggerLevelLine(on ? OscChannles->currentText().toInt() : -1, TriggerLevel);
}

// --- Start and stop ---

void OscilloscopePage::StartOscilloscope() {
  // A demo that resumes takes the click; otherwise the pump starts only if beginRun succeeded.
  if (resumeDemo && resumeDemo()) return;
  if (beginRun()) pump_.start(0);
}

bool OscilloscopePage::beginRun() {
  // The four buttons are unchecked with their signals blocked, so none of their handlers run;
  // SynhBoxClick then disables the trigger controls to match.
  for (QToolButton* b : {SynxBtn, drCenter, allcenter, OscInitBtn}) {
    const QSignalBlocker block(b);
    b->setChecked(false);
  }
  SynhBoxClick();
  draw1->model.OverlayMode = false;
  ExtraDelay = 0;
  // A click while running is a stop; the buttons were already reset above.
  if (*Running) {
    StopOscilloscope();
    return false;
  }
  // The three steps run in order and stop at the first failure, and every failure still goes
  // through StopOscilloscope to release what was taken.
  if (!PrepareOscilloscope() || !startSource() || !readStartSettings()) {
    StopOscilloscope();
    return false;
  }
  *Running = true;
  // Redraws are held while the grid and axis change, and the heights are then fitted once.
  draw1->model.suspendRedraw();
  ComboBox2Change();
  SpeedButton11->setChecked(true);
  draw1->setShowHorAxis(true);
  OscInitBtn->setText("Стоп");
  draw1->model.resumeRedraw();
  draw1->autoSizeChannels();
  if (repeatConfiguration) repeatConfiguration();
  syncSettings();
  // The divisor comes from the settings' rate index, or from 0 when there is no rateIndex hook.
  const int32_t divisor = RateDivisor(rateIndex ? rateIndex() : 0);
  loop_->start(OscStart{source_.get(), runningReplay_, channelOffset_, divisor, &scanTable_});
  // The display start with zero frames leaves nothing drawn until the first screen arrives.
  draw1->showLiveFrames(loop_->SetDisplayStart(0), 0, 0);  // nothing to draw yet
  return true;
}

bool OscilloscopePage::PrepareOscilloscope() {
  const bool replay = replaying();
  // Live running needs an instrument; without one only a replay can be prepared.
  if (!replay && !DevicePresent) return false;
  draw1->closeRecording();
  draw1->model.resetForLoad(kStreamRecording);
  // Nothing of the last run is drawn again: no strip, no frames.
  display_->setRoll(false);
  display_->resetRoll();
  draw1->model.suspendRedraw();  // nothing to draw before the channels arrive
  draw1->showLiveFrames(nullptr, 0, 0);
  SetOSCScreenLength();
  draw1->model.resumeRedraw();
  // The source's messages reach the user as dialogs. A source this page owns adds its own extra
  // delay, which prepareReplay then replaces with the replay's delay.
  source_.take().onmessage = [this](const std::string& text) { message(q(text)); };
  if (source_.owns()) ExtraDelay = kOwnSourceExtraDelayMs;
  runningReplay_ = replay;
  if (replay ? !prepareReplay() : !prepareDevice()) return false;
  OscModel& model = draw1->model;
  // A start with no channels fails here, whichever source prepared them.
  if (model.channelCount() == 0) return false;
  OscInitBtn->setChecked(true);
  // A replay's channels have the recording's rate already.
  if (!replay) model.resetChannels(totalRate(RateDivisor(rateIndex ? rateIndex() : 0)));
  return true;
}

// The channels of the recording the user picks: its header only.
bool OscilloscopePage::prepareReplay() {
  OscModel& model = draw1->model;
  ExtraDelay = kReplayExtraDelayMs;
  // A cancelled choice resets the channels and fails the start.
  replayFile_ = chooseReplayFile ? chooseReplayFile() : QString();
  if (replayFile_.isEmpty()) {
    model.resetChannels(100000);
    return false;
  }
  // A header that cannot be read is reported, the channels go back to the instrument's rate, the
  // recording is closed, and the page stops.
  const std::string problem = loadReplayChannels(*display_, replayFile_.toStdString());
  if (!problem.empty()) {
    message(q(problem));
    model.resetChannels(totalRate(RateDivisor(rateIndex ? rateIndex() : 0)));
    draw1->closeRecording();
    StopOscilloscope();
    return false;
  }
  {
    const QSignalBlocker block(OscChannles);
    OscChannles->clear();
    // The trigger list holds the recording's channel ids in channel order, so list index and
    // channel position match.
    for (const auto& line : model.Channels) OscChannles->addItem(QString::number(line.rec->Id));
    OscChannles->setCurrentIndex(0);
  }
  // The list was filled without its change signal: a level typed before
  // the start is applied to its first channel here.
  ApplyTriggerLevel();
  return true;
}

// The channel table's enabled lines with their ranges' bounds.
bool OscilloscopePage::prepareDevice() {
  // Without a channel table there are no channels, and the start fails.
  if (!channelTable) return false;
  for (int line = 1; line <= kInputLines; ++line) {
    if (!channelTable->enabled(line)) continue;
    const int range = channelTable->range(line);
    // Each enabled input line becomes a channel with its line number as id and its range's bottom
    // and top; the stored range number is kept within 0..kMaxRanges-1.
    draw1->model.addChannel(line, channelTable->name(line), RangeTable.Bottom(range), RangeTable.Top(range),
                            uint8_t(std::clamp(range, 0, kMaxRanges - 1)), channelTable->type(line),
                            channelTable->comment(line));
  }
  return true;
}

// Opens the replay or tells the instrument the enabled inputs.
bool OscilloscopePage::startSource() {
  if (runningReplay_) {
    if (!source_.get()->OpenRecording(replayFile_.toStdString())) return false;
    // The bar spans the recording length, capped at INT_MAX because QScrollBar takes an int.
    ScrollBar13->setRange(0, int(std::min<uint32_t>(draw1->filelen(), INT_MAX)));
    ScrollBar13->setValue(0);
    ScrollBar13->setVisible(true);
  } else {
    if (!channelTable) return false;
    // Line n is element n-1 of both arrays.
    std::array<bool, kInputLines> enabled{};
    std::array<int, kInputLines> ranges{};
    for (int line = 1; line <= kInputLines; ++line) {
      enabled[size_t(line - 1)] = channelTable->enabled(line);
      ranges[size_t(line - 1)] = channelTable->range(line);
    }
    // A scan table that cannot be built fails the start.
    if (!buildScanTable(*source_.get(), enabled, ranges, scanTable_)) return false;
    ScrollBar13->setVisible(false);
  }
  holdVoltmeter();
  return true;
}

// The settings page's reading values: integers, or the start ends with a
// message.
bool OscilloscopePage::readStartSettings() {
  const auto reading = readLiveSettings(runningReplay_);
  // readLiveSettings returns either a problem text or the reading values.
  if (const QString* problem = std::get_if<QString>(&reading)) {
    message(*problem);
    return false;
  }
  DelayMs = std::get<LiveReading>(reading).delayMs;
  channelOffset_ = std::get<LiveReading>(reading).channelOffset;
  return true;
}

void OscilloscopePage::StopOscilloscope() {
  // The calculator is reset and the running flag cleared first, so the pump's running test fails
  // at once even when the rest must wait for the step under way.
  if (resetCalculator) resetCalculator();
  *Running = false;
  loop_->stop();
  if (pump_.stepping()) return;  // the step under way finishes first; the pump then comes back here
  pump_.stop();
  {
    const QSignalBlocker block(OscInitBtn);
    OscInitBtn->setChecked(false);
  }
  OscInitBtn->setText("Запуск");
  source_.release(runningReplay_);
  releaseVoltmeter();
}

// --- Levels ---

void OscilloscopePage::ApplyTriggerLevel() {
  // With no channel chosen nothing changes; a level that does not parse disarms the trigger.
  const QString channelText = OscChannles->currentText();
  if (channelText.isEmpty()) return;
  const std::optional<double> volts = parseNumberText(UPEdit->text().toStdString());
  if (!volts) {
    TriggerArmed = false;
    syncSettings();
    return;
  }
  const int line = channelText.toInt();
  TriggerLevelCode level;
  // In replay the code comes from the recording channel's min and max; live, from the channel
  // table's range for that input line.
  if (replaying()) {
    const TChannelRecord* ch = draw1->model.channelById(line);
    // An id not in the model leaves the old level and armed state as they were.
    if (!ch) return;
    level = triggerLevelForReplay(ch->MinValue, ch->MaxValue, *volts);
  } else {
    if (!channelTable) return;
    level = triggerLevelForDevice(line, *volts, channelTable->rangeSource());
  }
  // A level outside the range triggers at its edge, on noise at best: say so.
  status(level.clamped ? q(levelOutOfRangeText(*volts, level)) : QString());
  TriggerLevel = uint8_t(level.code);
  TriggerArmed = true;
  syncSettings();
}

// Mode 0 ends picking: the callback is dropped, meter mode ends and the pick button is released.
// Otherwise channel is a list index, and the code picked on the graph replaces the one
// ApplyTriggerLevel worked out from the two-decimal text; SynhBoxClick then passes it to the loop.
void OscilloscopePage::PickLevel(uint8_t mode, int32_t channel, uint8_t code, double volts) {
  if (mode == 0) {
    draw1->metercallback = nullptr;
    draw1->setMetermode(false);
    OSCSYNCHbtn->setChecked(false);
    return;
  }
  OscChannles->setCurrentIndex(channel);
  UPEdit->setText(q(formatFloat("0.00", volts)));
  ApplyTriggerLevel();
  TriggerLevel = code;
  SynxBtn->setChecked(true);
  SynhBoxClick();
}

void OscilloscopePage::OSCSYNCHbtnClick() {
  const bool on = OSCSYNCHbtn->isChecked();
  // The view calls back into PickLevel only while the pick button is down.
  draw1->metercallback = on ? std::function<void(uint8_t, int32_t, uint8_t, double)>(
                                  [this](uint8_t mode, int32_t channel, uint8_t code, double volts) {
                                    PickLevel(mode, channel, code, volts);
                                  })
                            : nullptr;
  draw1->setMetermode(on);
}

void OscilloscopePage::OSCMeterClick() { draw1->setMetermode(OSCMeter->isChecked()); }

void OscilloscopePage::KillBtnClick() {
  // Clears PulseMeasure on the selected channel and redraws; with no channel selected nothing is
  // redrawn.
  if (TChannelRecord* ch = draw1->model.channelById(draw1->model.SelectedId)) {
    ch->PulseMeasure = 0;
    draw1->redraw();
  }
  KillBtn->setChecked(false);
}

// --- Time base ---

void OscilloscopePage::SetOSCScreenLength() {
  // An empty box changes nothing; text that does not parse brings a message and 1 ms.
  const QString text = ComboBox5->currentText();
  if (text.trimmed().isEmpty()) return;
  int32_t ms = 1;
  if (const std::optional<int32_t> parsed = ParseScreenLength(text.toStdString()))
    ms = *parsed;
  else
    message("Ошибка при задании развертки");
  // A zero (or less) shows as the smallest time base, which is what applies.
  if (ms < 1) {
    ms = 1;
    ComboBox5->setCurrentText("1 ms");
  }
  draw1->setScreenLengthMS(ms);
  // The grid box shows the interval whose TicksTime is GridTicksTime.
  ComboBox2->setCurrentText(q(gridIntervalText(ms)));
  // The grid text just set is then applied to the view's TicksTime.
  ComboBox2Change();
}

void OscilloscopePage::ComboBox2Change() {
  // The grid text in ms becomes tenths, so "0.4" gives 4. A value that is not finite or is beyond
  // int32 brings a message and keeps the old TicksTime; zero or less falls back to "2", that is
  // TicksTime 20.
  const double tenths = readNumberText(ComboBox2->currentText().toStdString()) * 10;
  if (!std::isfinite(tenths) || std::abs(tenths) > INT32_MAX) {
    message("Введите длину разверки правильно");
    return;
  }
  int32_t ticks = int32_t(std::nearbyint(tenths));
  if (ticks <= 0) {
    ComboBox2->setCurrentText("2");
    ticks = 20;
  }
  draw1->TicksTime = ticks;
  draw1->redraw();
  draw1->update();
}

// Moves the screen-length box by direction entries.
void OscilloscopePage::stepScreenLength(int direction) { ComboBox5->step(direction); }

// --- Trigger buttons ---

void OscilloscopePage::SynhBoxClick() {
  // The edge, centring, alignment and channel controls are usable only with the trigger on; an
  // alignment left checked is cleared without its signal when it is disabled.
  const bool on = SynxBtn->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{drCenter, CentreSinx, DownRise, UPRise, OscChannles})
    w->setEnabled(on);
  if (!drCenter->isEnabled() && drCenter->isChecked()) {
    const QSignalBlocker block(drCenter);
    drCenter->setChecked(false);
  }
  syncSettings();
}

void OscilloscopePage::CentreSinxClick() {
  // Centring also refits the heights, by way of allcenterClick.
  allcenterClick();
  syncSettings();
}

void OscilloscopePage::allcenterClick() {
  draw1->model.OverlayMode = allcenter->isChecked();
  draw1->autoSizeChannels();
  syncSettings();
}

void OscilloscopePage::OSCPlusClick() {
  // Faster lowers the extra delay by 5 but not below 0; slower raises it by 5 with no upper bound.
  ExtraDelay = std::max(0, ExtraDelay - 5);
  syncSettings();
}

void OscilloscopePage::OSCMinusClick() {
  ExtraDelay += 5;
  syncSettings();
}

void OscilloscopePage::OSCFromFileClick() {
  // A change of source during a run stops it first; the extra delay starts again at 0, and the
  // page is set up anew for the new source.
  if (*Running) StopOscilloscope();
  ExtraDelay = 0;
  ActivateLivePage();
}

// --- Pages ---

void OscilloscopePage::fillTriggerChannels() {
  // The list is filled with its change signal blocked, so no level is applied here.
  const QSignalBlocker block(OscChannles);
  OscChannles->clear();
  if (!channelTable) return;
  for (int line = 1; line <= kInputLines; ++line)
    if (channelTable->enabled(line)) OscChannles->addItem(QString::number(line));
}

void OscilloscopePage::ActivateLivePage() {
  // Start stays disabled unless a replay is chosen or, live, an instrument is present with at
  // least one enabled input; the device is connected only when there is no current source.
  OscInitBtn->setEnabled(false);
  {
    const QSignalBlocker block(OscChannles);
    OscChannles->clear();
  }
  const bool replay = replaying();
  OSCPlus->setEnabled(replay);
  OSCMinus->setEnabled(replay);
  if (replay) {
    OscInitBtn->setEnabled(true);
  } else {
    fillTriggerChannels();
    if (OscChannles->count() > 0) {
      if (!CurrentSource) connectDevice();
      OscInitBtn->setEnabled(DevicePresent);
      OscChannles->setCurrentIndex(0);
      if (DevicePresent) ApplyTriggerLevel();
    }
  }
  // A level pick under way is ended, and its callback dropped.
  if (OSCSYNCHbtn->isChecked()) {
    OSCSYNCHbtn->setChecked(false);
    OSCSYNCHbtnClick();
  }
}

void OscilloscopePage::leavingPage() {
  OscInitBtn->setEnabled(false);
  fillTriggerChannels();
  // Start is allowed only with enabled inputs and no capture running.
  OscInitBtn->setEnabled(OscChannles->count() > 0 && !(Capturing && Capturing()));
}

void OscilloscopePage::ShowReplayPosition(uint32_t frames) {
  // Frame counts above INT_MAX show as INT_MAX.
  ScrollBar13->setValue(int(std::min<uint32_t>(frames, INT_MAX)));
}

QString OscilloscopePage::TriggerLevelText() const { return UPEdit->text(); }

void OscilloscopePage::ScrollBar6Change() {
  // The selected channel is redrawn only during a run.
  if (*Running && draw1->model.channelById(draw1->model.SelectedId)) draw1->redrawChannel();
}

// --- Configuration files ---

ConfigPage OscilloscopePage::configurationFields() const {
  ConfigPage p;
  p.triggerOn = SynxBtn->isChecked();
  const int channel = OscChannles->currentIndex();
  // An index outside 0..kNoTriggerChannel-1, including -1 for none, is stored as
  // kNoTriggerChannel.
  p.triggerChannel = channel >= 0 && channel < kNoTriggerChannel ? uint8_t(channel) : kNoTriggerChannel;
  p.rising = UPRise->isChecked();
  p.falling = DownRise->isChecked();
  p.centre = drCenter->isChecked();
  p.triggerLevel = TriggerLevel;
  const std::optional<double> volts = parseNumberText(UPEdit->text().toStdString());
  // A level that parses is stored with two decimals; otherwise the raw text is kept.
  p.triggerLevelText = volts ? formatFloat("0.00", *volts) : UPEdit->text().toStdString();
  p.overlay = allcenter->isChecked();
  p.screenText = ComboBox5->currentText().toStdString();
  p.gridText = ComboBox2->currentText().toStdString();
  return p;
}

void OscilloscopePage::applyConfigurationFields(const ConfigPage& p) {
  SynxBtn->setChecked(p.triggerOn);
  {
    const QSignalBlocker block(OscChannles);
    // A channel number past the list leaves no channel chosen (-1); the blocker keeps the level
    // from being recomputed from it.
    OscChannles->setCurrentIndex(p.triggerChannel < OscChannles->count() ? p.triggerChannel : -1);
  }
  // The two edges exclude each other on this page; rising wins a file that
  // has both.
  if (p.rising || !p.falling)
    UPRise->setChecked(true);
  else
    DownRise->setChecked(true);
  drCenter->setChecked(p.centre);
  // Codes above 255 are stored as 255.
  TriggerLevel = uint8_t(std::min<uint16_t>(p.triggerLevel, 255));
  {
    const QSignalBlocker block(UPEdit);  // the stored code stands, not one computed from the text
    UPEdit->setText(q(p.triggerLevelText));
  }
  // The trigger is armed only when the stored text parses.
  TriggerArmed = parseNumberText(p.triggerLevelText).has_value();
  allcenter->setChecked(p.overlay);

  // SynhBoxClick enables the controls to suit the trigger state, and OSCSYNCHbtnClick brings the
  // level pick and meter mode in line with its button.
  SynhBoxClick();
  OSCSYNCHbtnClick();
  ComboBox5->setCurrentIndex(ComboBox5->findText(q(p.screenText)));
  SetOSCScreenLength();
  // The grid is set after SetOSCScreenLength, which writes its own grid text, so the file's grid
  // stands.
  ComboBox2->setCurrentText(q(p.gridText));
  ComboBox2Change();
  // The overlay as the button sets it, but without fitting the heights: the
  // configuration's own heights stand.
  draw1->model.OverlayMode = allcenter->isChecked();
  draw1->model.computeBaseY();
  syncSettings();
}

// Extra controls go onto the same flow row, after those built here.
void OscilloscopePage::addToToolbar(QWidget* control) { bar_->addWidget(control); }
