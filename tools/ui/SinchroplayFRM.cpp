/*
 * Runs the synchronised playback bar: playback moves the view from one level crossing of the
 * chosen channel to the next on a timer, so the trace stands still at each crossing.
 * SpeedButton4Click starts the search kept in Search and starts Timer1. Each Timer1Timer shows the
 * current crossing and looks for the next, then stops at the end, loops back, or stops after one
 * step. With drCenter on, alignedStep aligns every channel on its own crossing by rebuilding one
 * channel at a time. The level comes from LowEdit or from a point picked on the trace through the
 * view's meter callback, and stop is the common way out that restores the view.
 */
#include "tools/ui/SinchroplayFRM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "acquisition/ranges.h"
#include "common/numbertext.h"
#include "recording/formatfloat.h"
#include "view/ui/oscdraw.h"

namespace {

// Timer1's starting interval between steps; the speed buttons change it by kPlaybackSpeedStepMs.
constexpr int kInitialStepMs = 100;  // a multiple of the speed step
constexpr int kSpeedRepeatMs = 100;  // while a speed button is held
// The starting sync level code, kept in Search.PlayLevel and mirrored in LowEdit's tag.
constexpr uint8_t kInitialLevel = 40;

QToolButton* toolButton(const char* name, const char* text, const char* tip, bool checkable) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TSynchroplayform::TSynchroplayform(QWidget* parent) : QFrame(parent) {
  setObjectName("Synchroplayform");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(2);
  Label1 = new QLabel("Канал");
  Label1->setObjectName("Label1");
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip("Канал синхронизации");
  LowEdit = new QLineEdit("0.00");
  LowEdit->setObjectName("LowEdit");
  LowEdit->setToolTip("Уровень синхронизации, В");
  LowEdit->setMaximumWidth(56);
  LowEdit->setProperty("tag", int(kInitialLevel));
  SpeedButton7 = toolButton("SpeedButton7", "⇕", "Указать уровень на осциллограмме", true);
  SpeedButton3 = toolButton("SpeedButton3", "↑", "Фронт: нажата — нарастание напряжения, отжата — спад", true);
  SpeedButton4 = toolButton("SpeedButton4", "▶", "Воспроизведение", true);
  StepButton = toolButton("StepButton", "▶|", "По одному экрану", true);
  SpeedButton6 = toolButton("SpeedButton6", "↻", "По кругу", true);
  OfsBtn = toolButton("OfsBtn", "½", "После показанного фронта искать через пол-экрана", true);
  drCenter = toolButton("drCenter", "⇉", "Каждый канал от своего фронта", true);
  allcenter = toolButton("allcenter", "⊞", "Все каналы в одной полосе", true);
  // Enabled only while drCenter is checked (see drCenterClick).
  allcenter->setEnabled(false);
  SpeedButton5 = toolButton("SpeedButton5", "+", "Быстрее (удерживать)", false);
  SpeedButton1 = toolButton("SpeedButton1", "−", "Медленнее (удерживать)", false);
  SpeedButton8 = toolButton("SpeedButton8", "✕", "Закрыть", false);
  row->addWidget(Label1);
  row->addWidget(ComboBox1);
  row->addWidget(LowEdit);
  for (QToolButton* b : {SpeedButton7, SpeedButton3, SpeedButton4, StepButton, SpeedButton6, OfsBtn, drCenter,
                         allcenter, SpeedButton5, SpeedButton1, SpeedButton8})
    row->addWidget(b);
  Search.PlayLevel = kInitialLevel;

  Timer1.setInterval(kInitialStepMs);
  Timer2.setInterval(kSpeedRepeatMs);
  // Timer1 drives the playback steps; Timer2 repeats speed changes while a speed button is held.
  connect(&Timer1, &QTimer::timeout, this, &TSynchroplayform::Timer1Timer);
  connect(&Timer2, &QTimer::timeout, this, &TSynchroplayform::Timer2Timer);
  connect(SpeedButton4, &QToolButton::clicked, this, &TSynchroplayform::SpeedButton4Click);
  connect(SpeedButton8, &QToolButton::clicked, this, &TSynchroplayform::SpeedButton8Click);
  connect(SpeedButton7, &QToolButton::clicked, this, &TSynchroplayform::SpeedButton7Click);
  connect(drCenter, &QToolButton::clicked, this, &TSynchroplayform::drCenterClick);
  connect(allcenter, &QToolButton::clicked, this, &TSynchroplayform::allcenterClick);
  // "Faster" shortens the interval, hence the negative step.
  connect(SpeedButton5, &QToolButton::pressed, this, [this] { speedPressed(-kPlaybackSpeedStepMs); });
  connect(SpeedButton1, &QToolButton::pressed, this, [this] { speedPressed(+kPlaybackSpeedStepMs); });
  // Releasing either button ends the repeat.
  for (QToolButton* b : {SpeedButton5, SpeedButton1})
    connect(b, &QToolButton::released, this, &TSynchroplayform::speedReleased);
  // A typed level is read against the chosen channel's range.
  connect(LowEdit, &QLineEdit::editingFinished, this, [this] {
    const int position = channelChosen();
    if (position < 0) return;
    const TChannelRecord& ch = *view_->model.channelAt(position);
    const double volts = readNumberText(LowEdit->text().toStdString());
    // Volts map to a code through the channel's MinValue..MaxValue, and the result is clamped to
    // 0..255.
    const int code = std::clamp(levelCodeByBounds(ch.MinValue, ch.MaxValue, volts), 0, 255);
    Search.PlayLevel = uint8_t(code);
    LowEdit->setProperty("tag", code);
  });
}

void TSynchroplayform::refresh(ToscDrawWindow* view) {
  // Playback on the old view ends before the view is replaced.
  if (playing()) stop();
  // The timer is stopped even when playback was not on.
  Timer1.stop();
  view_ = view;
  SpeedButton7->setChecked(false);
  ComboBox1->clear();
  // Items list channel ids by position, so a combo index equals a channel position, which
  // channelChosen and MeterCallback rely on.
  for (int position = 0; position < view->model.channelCount(); ++position)
    ComboBox1->addItem(QString::number(view->model.idAt(position)));
  ComboBox1->setCurrentIndex(0);
  // Level picking is switched off: the callback is removed, the readout is restored and meter mode
  // is ended.
  view->metercallback = nullptr;
  view->meterReadoutShown = true;
  view->setMetermode(false);
}

bool TSynchroplayform::playing() const { return SpeedButton4->isChecked(); }

int TSynchroplayform::channelChosen() const {
  // Returns -1 without a view, or when the index falls outside the view's channels.
  if (!view_ || ComboBox1->currentIndex() < 0 || ComboBox1->currentIndex() >= view_->model.channelCount()) return -1;
  return ComboBox1->currentIndex();
}

SampleReader TSynchroplayform::readerOf(int channel) const {
  OscModel* model = &view_->model;
  // The reader captures the model pointer and the channel, and reads raw samples from the model
  // each time it is called.
  return [model, channel](uint32_t frame) { return model->rawSample(frame, channel, false); };
}

// Frames past the recording's last read as code 0: the walk ends there.
bool TSynchroplayform::startSearch(uint32_t from, uint32_t to, int channel) {
  if (!view_ || view_->filelen() == 0 || channel < 0) return false;
  Search.freq = view_->freq();
  // The end is clamped to the last frame; a start beyond it gives false.
  to = std::min(to, view_->filelen() - 1);
  if (from > to) return false;
  return Search.start(from, to, channel, Search.PlayLevel, readerOf(channel));
}

void TSynchroplayform::showCrossing() {
  const int64_t offset = ScrollBar1 ? ScrollBar1->value() : 0;
  // When shownPosition gives no position, the view is redrawn only while a single channel is being
  // rebuilt.
  if (const auto position = shownPosition(Search.PlayPos, HalfScreen, offset))
    view_->setPosition(*position);
  else if (view_->model.rebuildChannel != -1)
    view_->redraw();  // a channel aligned at the start of the recording is drawn all the same
}

void TSynchroplayform::SpeedButton4Click() {
  if (!SpeedButton4->isChecked()) return stop();
  if (!view_ || !view_->model.showingFile()) return stop();
  // The channel choice is locked during playback; stop unlocks it.
  ComboBox1->setEnabled(false);
  Search.voltageRises = SpeedButton3->isChecked();
  // HalfScreen is computed once per start, from the screen length, the frequency and the position.
  HalfScreen = halfScreenFor(view_->ScreenLengthMS(), view_->freq(), view_->position());
  // Looping restarts from frame 0.
  restartPosition = 0;
  if (!startSearch(uint32_t(view_->position()), view_->filelen(), channelChosen())) return stop();
  if (onPlayingChanged) onPlayingChanged(true);
  if (ScrollBar1) {
    // Signals are blocked so that resetting the range and value does not count as a user move.
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setRange(0, HalfScreen);
    ScrollBar1->setValue(0);
  }
  Timer1.start();
}

// Every channel from its own next crossing, one after another into one
// picture: the view recomputes only that channel and draws the others from
// their points.
bool TSynchroplayform::alignedStep() {
  view_->setOverlayMode(allcenter->isChecked());
  // Bounded by both the combo's count and the channel count.
  for (int i = 0; i < ComboBox1->count() && i < view_->model.channelCount(); ++i) {
    // Each channel searches from the crossing found for the previous one (PlayPos) up to PlayEnd;
    // any failure ends the step.
    if (!startSearch(Search.PlayPos, Search.PlayEnd, i)) return false;
    view_->model.rebuildChannel = view_->model.idAt(i);
    showCrossing();
  }
  // Back to -1, the value that means no single channel is being rebuilt.
  view_->model.rebuildChannel = -1;
  return true;
}

void TSynchroplayform::Timer1Timer() {
  // Stopped on entry and restarted only at the end, so a slow step never overlaps the next
  // timeout, and the stop paths need nothing more.
  Timer1.stop();
  if (!view_ || !view_->model.showingFile()) return stop();
  bool found = false;
  if (drCenter->isChecked()) {
    found = alignedStep();
  } else {
    showCrossing();
    // With OfsBtn, a new search starts half a screen past the crossing; otherwise the search goes
    // on from the current crossing.
    found = OfsBtn->isChecked() ? startSearch(Search.PlayPos + uint32_t(HalfScreen), Search.PlayEnd, channelChosen())
                                : Search.findNext(readerOf(channelChosen()));
  }
  if (!found) {
    // The end of the recording: stop, or start again from its beginning.
    if (!SpeedButton6->isChecked() || !startSearch(restartPosition, view_->filelen(), channelChosen())) return stop();
  }
  // In step mode, one step is made and then playback stops.
  if (StepButton->isChecked()) return stop();
  Timer1.start();
}

void TSynchroplayform::restoreView(bool keepOverlay) {
  if (!view_) return;
  view_->model.paintingOn = true;
  view_->model.rebuildChannel = -1;
  // keepOverlay is true only from drCenterClick, which leaves the overlay mode as allcenter set
  // it.
  if (!keepOverlay && view_->OverlayMode()) view_->setOverlayMode(false);
  view_->redraw();
}

void TSynchroplayform::stop() {
  // Read before stopping, so onPlayingChanged(false) fires only if playback was actually on.
  const bool wasPlaying = Timer1.isActive() || playing();
  Timer1.stop();
  {
    const QSignalBlocker block(SpeedButton4);
    SpeedButton4->setChecked(false);
  }
  ComboBox1->setEnabled(true);
  restoreView(false);
  if (wasPlaying && onPlayingChanged) onPlayingChanged(false);
}

void TSynchroplayform::SpeedButton8Click() {
  stop();
  if (onClose) onClose();
}

// --- The level picked on the trace ---

void TSynchroplayform::SpeedButton7Click() {
  if (!view_) return;
  const bool on = SpeedButton7->isChecked();
  // The callback is installed only while the button is checked.
  view_->metercallback = on ? std::function<void(uint8_t, int32_t, uint8_t, double)>(
                                  [this](uint8_t mode, int32_t channel, uint8_t level, double value) {
                                    MeterCallback(mode, channel, level, value);
                                  })
                            : nullptr;
  // The meter readout is hidden while a level is being picked.
  view_->meterReadoutShown = !on;
  view_->setMetermode(on);
}

void TSynchroplayform::MeterCallback(uint8_t mode, int32_t channel, uint8_t level, double value) {
  // Mode 0 ends picking, the same as unchecking SpeedButton7.
  if (mode == 0) {
    SpeedButton7->setChecked(false);
    view_->metercallback = nullptr;
    view_->meterReadoutShown = true;
    view_->setMetermode(false);
    return;
  }
  // channel is used as a combo index; an out-of-range value leaves the choice unchanged.
  if (channel >= 0 && channel < ComboBox1->count()) ComboBox1->setCurrentIndex(channel);
  Search.PlayLevel = level;
  LowEdit->setText(QString::fromStdString(formatFloat("0.00", value)));
  LowEdit->setProperty("tag", int(level));
}

// --- Alignment ---

void TSynchroplayform::drCenterClick() {
  allcenter->setEnabled(drCenter->isChecked());
  // Turning alignment off restores the view but keeps the overlay mode.
  if (!drCenter->isChecked()) restoreView(true);
}

void TSynchroplayform::allcenterClick() {
  if (view_) view_->setOverlayMode(allcenter->isChecked());
  if (fitChannels) fitChannels();
}

// --- Speed ---

void TSynchroplayform::speedPressed(int stepMs) {
  speedStep_ = stepMs;
  Timer2.start();
  // Called at once, so a single short press makes one step; Timer2 repeats it while the button is
  // held.
  Timer2Timer();
}

void TSynchroplayform::speedReleased() { Timer2.stop(); }

void TSynchroplayform::Timer2Timer() {
  const bool running = Timer1.isActive();
  Timer1.setInterval(steppedPlaybackInterval(Timer1.interval(), speedStep_));
  // A timer that was running is started again if the interval change left it inactive.
  if (running && !Timer1.isActive()) Timer1.start();
}
