/*
 * Builds the recorder page: a toolbar of time-base boxes and tool buttons above the drawing view,
 * a horizontal scroll bar for the position, a vertical one for bands taller than the view, and a
 * statistics panel. Buttons and boxes set the view's modes and settings. The view's callbacks move
 * the scroll bars, set the status text and open menus. Playback is a timer that moves the
 * horizontal scroll bar, whose value then moves the view. Zooms push the old time base and
 * position on zoomHistory for zoomBack. Measuring frames are overlays of the view that share one
 * look and one header menu.
 */
#include "app/ui/recorderpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/numbertext.h"
#include "common/ui/controls.h"
#include "common/ui/flowlayout.h"
#include "common/ui/userprompt.h"
#include "functions/ui/chFuncFRM.h"
#include "functions/ui/toolbuttonlevel.h"
#include "view/ui/oscdraw.h"
#include "view/ui/overlays.h"

namespace {

// The time-per-screen choices of the recorder, shortest first.
const char* const kScreenLengths[] = {"1 ms",   "2 ms",   "5 ms",   "10 ms",   "20 ms",  "50 ms",
                                      "100 ms", "200 ms", "500 ms", "1 sec",   "2 sec",  "5 sec",
                                      "10 sec", "20 sec", "50 sec", "100 sec", "200 sec"};
// The grid-step choices of YAxisTic, in the milliseconds its label names.
const char* const kTicks[] = {"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"};
// One playback step every 40 ms, which is 25 steps a second.
constexpr int kPlaybackIntervalMs = 40;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The view (a child) outlives the page's members, the functions the level
// button: they must not keep it.
RecorderPage::~RecorderPage() { functions.forgetLevelButton(levelButton_.get()); }

// functions is built on the view, so view must not be null.
RecorderPage::RecorderPage(ToscDrawWindow* view, QWidget* parent) : QWidget(parent), draw(view), functions(*view) {
  setObjectName("RecorderPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  // One row on a wide screen; on a narrow one the buttons wrap onto a
  // second row rather than hide.
  auto* panel = new QWidget;
  panel->setObjectName("Panel2");  // the toolbar panel; the settings colour it
  auto* bar = new FlowLayout(panel);
  bar->setContentsMargins(0, 0, 0, 0);
  auto* screenLabel = new QLabel("Развертка:");
  screenLabel->setObjectName("Label19");
  bar->addWidget(screenLabel);
  MySuperEdit1 = makeEntryBox("MySuperEdit1", kScreenLengths, 7);
  MySuperEdit1->setCurrentText("1 sec");
  bar->addWidget(MySuperEdit1);
  bar->addWidget(new QLabel("Сетка, мс:"));
  YAxisTic = makeEntryBox("YAxisTic", kTicks, 5);
  YAxisTic->setCurrentText("100");
  bar->addWidget(YAxisTic);
  bar->addSpacing(8);
  addButtons(*bar);
  layout->addWidget(panel);

  auto* area = new QGridLayout;
  area->setSpacing(0);
  area->addWidget(draw, 0, 0);
  ScrollBar2 = new QScrollBar(Qt::Vertical);
  ScrollBar2->setObjectName("ScrollBar2");
  // Hidden until the bands are taller than the view; UpdateScrollBars decides.
  ScrollBar2->setVisible(false);
  area->addWidget(ScrollBar2, 0, 1);
  ScrollBar1 = new QScrollBar(Qt::Horizontal);
  ScrollBar1->setObjectName("ScrollBar1");
  area->addWidget(ScrollBar1, 1, 0);
  layout->addLayout(area, 1);
  statPanel = new QWidget;
  statPanel->setObjectName("StatPanel");
  statPanel->setFixedHeight(0);  // the statistics table sizes it
  layout->addWidget(statPanel);

  // Only SpeedButton5Click starts the timer; each tick moves the scroll bar by playbackStep.
  Timer5.setInterval(kPlaybackIntervalMs);
  connectControls();
  hookView();
  draw->installEventFilter(this);  // a new height may make the bands fit, or no longer fit
  // A double click on SpeedButton4 is caught by the filter, because the button signals only
  // clicks.
  SpeedButton4->installEventFilter(this);
}

bool RecorderPage::eventFilter(QObject* watched, QEvent* event) {
  // Events are only watched; the base call lets them through unchanged.
  if (watched == draw && event->type() == QEvent::Resize) UpdateScrollBars();
  if (watched == SpeedButton4 && event->type() == QEvent::MouseButtonDblClick) leaveZoomAndMeter();
  return QWidget::eventFilter(watched, event);
}

// A double click on SpeedButton4: out of zoom and meter mode at once.
void RecorderPage::leaveZoomAndMeter() {
  // Unchecking runs the toggled handlers, which tell the view. A button that is already unchecked
  // emits nothing, so the view is also told directly below.
  SpeedButton3->setChecked(false);
  SpeedButton6->setChecked(false);
  draw->setZoomMode(false);
  draw->setMetermode(false);
}

void RecorderPage::addButtons(FlowLayout& bar) {
  HandMove = makeToolButton("HandMove", "hand", "Перемещение записи мышью", true);
  SpeedButton1 = makeToolButton("SpeedButton1", "amplitude", "Слежение за амплитудой (A)", true);
  SpeedButton3 = makeToolButton("SpeedButton3", "zoom", "Увеличение выделенного участка (Z)", true);
  SpeedButton6 = makeToolButton("SpeedButton6", "measure-time", "Измерение времени", true);
  SpeedButton17 = makeToolButton("SpeedButton17", "marker-add", "Добавление маркеров двойным щелчком", true);
  SCMarkerBtn = makeToolButton("SCMarkerBtn", "base-markers", "Базовые маркеры A и B", true);
  SpeedButton2 = makeToolButton("SpeedButton2", "grid", "Горизонтальная сетка", true);
  SpeedButton4 = makeToolButton("SpeedButton4", "shift-down", "Сдвинуть выбранный канал", false);
  SpeedButton9 = makeToolButton("SpeedButton9", "overlay", "Все каналы в одной полосе", true);
  SpeedButton12 = makeToolButton("SpeedButton12", "invert", "Инвертировать выбранный канал", true);
  SpeedButton2022 = makeToolButton("SpeedButton2022", "smooth", "Сглаживание выбранного канала", true);
  AutoSizeBtn = makeToolButton("AutoSizeBtn", "fit-height", "Уместить каналы по высоте", false);
  SpeedButton5 = makeToolButton("SpeedButton5", "play", "Воспроизведение", true);
  SpeedButton7 = makeToolButton("SpeedButton7", "sync-play", "Синхронное воспроизведение", true);
  AddFuncBtn = makeToolButton("AddFuncBtn", "function-add", "Добавить функцию канала", false);
  KillFunctionButton = makeToolButton("KillFunctionButton", "function-remove", "Удалить функцию канала", false);
  SpeedButton8 = makeToolButton("SpeedButton8", "function-options", "Уровень функции канала: указать на графике", true);
  // levelButton_ drives SpeedButton8 for the channel functions; the destructor takes it back from
  // functions before the page goes.
  levelButton_ = std::make_unique<ToolButtonLevel>(SpeedButton8);
  FilterOptButton = makeToolButton("FilterOptButton", "spike-filter", "Фильтр выбросов", false);
  SpeedButton18 = makeToolButton("SpeedButton18", "calculator", "Калькулятор", false);
  SpeedButton10 = makeToolButton("SpeedButton10", "help", "Справка", false);
  Button1 = makeToolButton("Button1", "measure-frame", "Измерительная рамка", false);
  for (QToolButton* b :
       {HandMove,     SpeedButton1,       SpeedButton3,  SpeedButton6,    SpeedButton17, SCMarkerBtn,   SpeedButton2,
        SpeedButton4, SpeedButton9,       SpeedButton12, SpeedButton2022, AutoSizeBtn,   SpeedButton5,  SpeedButton7,
        AddFuncBtn,   KillFunctionButton, SpeedButton8,  FilterOptButton, SpeedButton18, SpeedButton10, Button1})
    bar.addWidget(b);
  // Features that arrive with their own windows stay disabled until then;
  // the channel function buttons and synchronised playback until a
  // recording is open.
  for (QToolButton* b : {SpeedButton7, AddFuncBtn, KillFunctionButton, SpeedButton8, FilterOptButton})
    b->setEnabled(false);
  // The hand tool is the mode the page starts in.
  HandMove->setChecked(true);
}

void RecorderPage::connectControls() {
  connect(MySuperEdit1, &EntryBox::entered, this, &RecorderPage::MySuperEdit1Change);
  connect(YAxisTic, &EntryBox::entered, this, &RecorderPage::YAxisTicChange);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) {
    // scrollFromView_ marks values the view set itself, which must not come back as a new
    // position; while detached, the bar's value does not position the view.
    if (!scrollFromView_ && !scrollBarDetached_) draw->setPosition(value);
  });
  // The layout top is set to minus the bar value: 150 gives -150, pushing the bands up by 150
  // pixels.
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int value) { draw->setLayoutTop(-value); });
  connect(&Timer5, &QTimer::timeout, this, &RecorderPage::Timer5Timer);

  connect(SpeedButton1, &QToolButton::toggled, this, [this](bool on) {
    draw->TrackMVoltage = on;
    draw->update();
  });
  connect(SpeedButton2, &QToolButton::toggled, this, [this](bool on) { draw->setShowHorAxis(on); });
  connect(SpeedButton3, &QToolButton::toggled, this, [this](bool on) { draw->setZoomMode(on); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] {
    // The position is -1 when no channel is selected; otherwise each click adds 5 to the selected
    // channel's offset.
    const int at = draw->model.positionOfId(draw->model.SelectedId);
    if (at < 0) return;
    draw->model.OffsetA[size_t(at)] += 5;
    draw->redraw();
  });
  connect(SpeedButton5, &QToolButton::clicked, this, &RecorderPage::SpeedButton5Click);
  connect(SpeedButton6, &QToolButton::toggled, this, [this](bool on) { draw->setMetermode(on); });
  connect(SpeedButton9, &QToolButton::toggled, this, [this](bool on) {
    draw->setOverlayMode(on);
    // Switching between one band and many changes the heights, so the channels are fitted again
    // and the scroll bars updated.
    autoSize();
  });
  connect(SpeedButton10, &QToolButton::clicked, this, [this] { userprompt::message(this, "Пока нету"); });
  connect(SpeedButton12, &QToolButton::toggled, this, [this](bool on) {
    // Without a selected channel the button changes nothing in the view.
    if (draw->model.SelectedId < 0) return;
    draw->model.setInverted(draw->model.SelectedId, on);
    draw->redraw();
  });
  connect(SpeedButton17, &QToolButton::toggled, this, [this](bool on) {
    draw->setAddMarkerMode(on);
    if (on && showMarkerWindow) showMarkerWindow();
  });
  connect(SpeedButton2022, &QToolButton::toggled, this, [this](bool on) {
    if (TChannelRecord* ch = draw->model.channelById(draw->model.SelectedId)) {
      // TraceMode becomes 1 for on and 0 for off on the selected channel; with none selected,
      // nothing changes.
      ch->TraceMode = on ? 1 : 0;
      draw->redraw();
    }
  });
  connect(SCMarkerBtn, &QToolButton::toggled, this, [this](bool on) { draw->setBaseMarkersVisible(on); });
  connect(AutoSizeBtn, &QToolButton::clicked, this, &RecorderPage::autoSize);
  connect(Button1, &QToolButton::clicked, this, &RecorderPage::Button1Click);
  connect(AddFuncBtn, &QToolButton::clicked, this, &RecorderPage::openFunctionWindow);
  connect(KillFunctionButton, &QToolButton::clicked, this, &RecorderPage::KillFunctionButtonClick);
  // Modes exclude each other in the view; the buttons follow.
  auto follow = [this] {
    for (auto [button, on] : {std::pair{SpeedButton3, draw->ZoomMode()}, std::pair{SpeedButton6, draw->metermode()},
                              std::pair{SpeedButton17, draw->AddMarkerMode()}}) {
      const QSignalBlocker block(button);
      button->setChecked(on);
    }
  };
  for (QToolButton* b : {SpeedButton3, SpeedButton6, SpeedButton17}) connect(b, &QToolButton::toggled, this, follow);
}

void RecorderPage::hookView() {
  auto followView = [this] {
    // While detached, the scroll bar does not follow the view.
    if (scrollBarDetached_) return;
    // The flag stops ScrollBar1's handler from sending this value back to the view as a position.
    scrollFromView_ = true;
    ScrollBar1->setValue(int(draw->position()));
    scrollFromView_ = false;
  };
  draw->onhandmove.connect(followView);
  draw->onChangePosition.connect(followView);
  draw->onWMWeel = [this](int delta) { wheelOverView(delta); };
  draw->onmouseonmarker = [this](const TMarkerInfo* marker) {
    statusText(marker ? QString::fromStdString(marker->text) : QString());
  };
  draw->onsetselected.connect([this] { showSelection(); });
  draw->onSummaryProgress.connect([this](int permille) {
    // Progress comes in thousandths, so 455 shows as 45 %; a negative value clears the status
    // text.
    statusText(permille < 0 ? QString() : QString("Обзор записи: %1 %").arg(permille / 10));
  });
  draw->onnchheight = [this] { UpdateScrollBars(); };
  draw->onzoom = [this](const QRect&, int64_t bpos, int32_t rlen, uint8_t channel, int32_t, int keys) {
    // Only the first frame, the span in milliseconds, the key state and the channel go on to
    // zoomTo.
    zoomTo(bpos, rlen, keys, channel);
  };
  draw->model.onmessage = [this](const std::string& text) { userprompt::message(this, q(text)); };
  draw->onmouseup = [this](QMouseEvent* event) {
    const int x = int(event->position().x()), y = int(event->position().y());
    // Only releases over the info panel at the left, where x is below InfoPanelWidth, can open the
    // menu, and only over a channel.
    if (x >= draw->model.InfoPanelWidth) return;
    const int id = draw->hitChannel(y);
    if (id >= 0) showChannelMenu(id, event->globalPosition().toPoint());
  };

  buildFrameMenu();

  // Filter levels of the channel menu, in raw steps (0 = off).
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N9 = PopupMenu1->addMenu("Фильтр выбросов");
  N9->setObjectName("N9");
  for (int level : {0, 5, 10, 20, 30, 50, 80}) {
    QAction* item = N9->addAction(level == 0 ? QString("Выключен") : QString("%1").arg(level));
    item->setCheckable(true);
    item->setData(level);
    connect(item, &QAction::triggered, this, [this, level] {
      // showChannelMenu stored the channel on the menu when it opened.
      const int id = PopupMenu1->property("channel").toInt();
      draw->model.setFilter(id, uint8_t(level));
      showSelection();
      draw->redraw();
    });
  }
}

void RecorderPage::statusText(const QString& text) {
  // Without a status callback, the text is dropped.
  if (setStatusText) setStatusText(text);
}

// --- Time base ---

void RecorderPage::applyScreenText(const QString& text) {
  // Setting the text and running the change handler applies it as if the user had entered it.
  MySuperEdit1->setCurrentText(text);
  MySuperEdit1Change();
}

void RecorderPage::applyTickText(const QString& text) {
  YAxisTic->setCurrentText(text);
  YAxisTicChange();
}

void RecorderPage::MySuperEdit1Change() {
  const std::optional<int32_t> parsed = ParseScreenLength(MySuperEdit1->currentText().toStdString());
  int32_t milliseconds = 1;
  // Unreadable text is reported, and the time base falls back to 1 ms.
  if (!parsed)
    userprompt::message(this, "Ошибка при задании развертки");
  else
    milliseconds = *parsed;
  // A zero puts the smallest time base into the box, which then applies
  // (the screen must show what the box says).
  if (milliseconds == 0) {
    applyScreenText("1 ms");
    return;
  }
  draw->setScreenLengthMS(milliseconds);
  const std::optional<double> tick = parseNumberText(YAxisTic->currentText().toStdString());
  if (!tick) {
    userprompt::message(this, "Введите шкалу разверки правильно");
    // The time base is already set; only the grid step check and the final positioning are
    // skipped.
    return;
  }
  // When tickForScreen offers a step for the new span, it goes into YAxisTic and applies through
  // YAxisTicChange.
  if (const std::optional<std::string> newTick = tickForScreen(milliseconds, *tick)) applyTickText(q(*newTick));
  // Positioning after a new span draws the new screen: one pass.
  draw->setPosition(draw->position());
  UpdateScrollBars();
}

void RecorderPage::YAxisTicChange() {
  const std::optional<int32_t> ticks = ticksTimeOfTick(YAxisTic->currentText().toStdString());
  if (!ticks) {
    userprompt::message(this, "Введите длину разверки правильно");
    return;
  }
  // A zero step is replaced by "2" and applied again through applyTickText.
  if (*ticks == 0) {
    applyTickText("2");
    return;
  }
  draw->TicksTime = *ticks;
  draw->update();
}

void RecorderPage::stepScreenLength(int direction) { MySuperEdit1->step(direction); }

// --- Scrolling ---

void RecorderPage::UpdateScrollBars() {
  const int64_t maximum = draw->scrollMaximum();
  int64_t step = draw->samplesPerPixel();
  // A zero from the view becomes 5, so the arrows and playback never stand still.
  if (step == 0) step = 5;
  // Playback moves by the same amount as the bar's arrow step.
  playbackStep = step;
  if (!scrollBarDetached_) {  // during synchronised playback it is the offset control
    // Signals are blocked so that setting the range and value does not send a position back to the
    // view.
    const QSignalBlocker block(ScrollBar1);
    // QScrollBar holds int values, so frame counts above INT32_MAX are clamped.
    ScrollBar1->setRange(0, int(std::min<int64_t>(maximum, INT32_MAX)));
    ScrollBar1->setSingleStep(int(std::min<int64_t>(step, INT32_MAX)));
    // A page is one screen of frames, and at least 1.
    ScrollBar1->setPageStep(int(std::min<int64_t>(std::max<int64_t>(draw->samplesPerScreen(), 1), INT32_MAX)));
    ScrollBar1->setValue(int(draw->position()));
  }
  // A bar that is not needed also gives back the offset it had set, or the
  // bands would stay pushed up under the time ruler with nothing to undo it.
  const int excess = std::max(0, draw->model.bandsBottom() - draw->height());
  ScrollBar2->setRange(0, excess);
  ScrollBar2->setSingleStep(1);
  ScrollBar2->setVisible(excess > 0);
  // setRange has clamped the value, and the layout top must match it.
  if (draw->model.LayoutTop != -ScrollBar2->value()) draw->setLayoutTop(-ScrollBar2->value());
}

void RecorderPage::wheelOverView(int delta) {
  // One wheel step is a hundredth of a screen in frames: 1000 ms at a freq() of 10000 gives 100;
  // the step is at least 1.
  const int64_t step = std::max<int64_t>(1, std::llround(double(draw->ScreenLengthMS()) * draw->freq() / 1000 / 100));
  // The position moves forward only below scrollMaximum and backward only above 0.
  if (delta > 0 && draw->position() < draw->scrollMaximum())
    draw->setPosition(draw->position() + step);
  else if (delta < 0 && draw->position() > 0)
    draw->setPosition(draw->position() - step);
}

// --- Playback ---

void RecorderPage::SpeedButton5Click() {
  // Without an open recording the button springs back; signals are blocked so no toggled handler
  // runs.
  if (!draw->model.showingFile()) {
    const QSignalBlocker block(SpeedButton5);
    SpeedButton5->setChecked(false);
    return;
  }
  if (SpeedButton5->isChecked()) {
    int64_t step = draw->samplesPerPixel();
    // This is the same step as the scroll bar's arrows, or 5 when the view gives 0.
    playbackStep = step > 0 ? step : 5;
    Timer5.start();
  } else {
    Timer5.stop();
  }
  playbackChanged(Timer5.isActive());
}

void RecorderPage::playbackChanged(bool playing) {
  if (onPlaybackChanged) onPlaybackChanged(playing);
}

void RecorderPage::Timer5Timer() {
  // Playback moves the scroll bar, whose handler positions the view. At the maximum the bar stops
  // moving while the timer keeps running.
  if (ScrollBar1->value() < ScrollBar1->maximum())
    ScrollBar1->setValue(int(std::min<int64_t>(ScrollBar1->value() + playbackStep, ScrollBar1->maximum())));
}

void RecorderPage::stopPlayback() {
  Timer5.stop();
  // Signals are blocked so unchecking does not run the button's handlers.
  const QSignalBlocker block(SpeedButton5);
  SpeedButton5->setChecked(false);
  playbackChanged(false);
}

void RecorderPage::detachScrollBar(bool detached) {
  scrollBarDetached_ = detached;
  // When reattached, the bar is synced again to the view's range and position.
  if (!detached) UpdateScrollBars();
}

// --- Zoom history ---

void RecorderPage::zoomTo(int64_t firstFrame, int32_t screenMs, int keys, int channel) {
  // Bit 8 of keys, or a zoomInWindow callback answering yes, sends the zoom to a separate window,
  // and only with a channel.
  if ((keys & 8) || (zoomInWindow && zoomInWindow())) {
    if (openZoomWindow && channel >= 0) openZoomWindow(firstFrame, screenMs, channel);
    return;
  }
  // The old time-base text and position are pushed first, so zoomBack can return to them.
  zoomHistory.push(MySuperEdit1->currentText().toStdString(), draw->position());
  showSpanAt(QString("%1 ms").arg(screenMs), firstFrame);
}

void RecorderPage::zoomBack() {
  // An empty history leaves the view as it is.
  const std::optional<ZoomHistory::Entry> entry = zoomHistory.pop();
  if (!entry) return;
  showSpanAt(q(entry->screenText), entry->position);
}

// A new span and a new first frame together are one picture: the span is
// taken without drawing, the position (clamped to the new span) draws.
void RecorderPage::showSpanAt(const QString& screenText, int64_t firstFrame) {
  draw->model.suspendRedraw();
  applyScreenText(screenText);
  draw->model.resumeRedraw();
  draw->setPosition(firstFrame);
  UpdateScrollBars();
}

// --- Modes ---

void RecorderPage::holdAmplitudeTracking(bool on) {
  // setChecked does nothing to the view when the button is already in that state, so the view is
  // set directly as well.
  SpeedButton1->setChecked(on);
  draw->TrackMVoltage = on;
  draw->update();
}

void RecorderPage::holdZoom(bool on) {
  SpeedButton3->setChecked(on);
  draw->setZoomMode(on);
}

void RecorderPage::enableFileCommands() {
  // These are the buttons disabled at start, with playback added; FilterOptButton is not among
  // them.
  for (QToolButton* b : {SpeedButton5, SpeedButton7, AddFuncBtn, KillFunctionButton, SpeedButton8}) b->setEnabled(true);
}

void RecorderPage::releaseModes() {
  for (QToolButton* b : {SpeedButton6, SpeedButton9, SpeedButton5, SpeedButton3, SpeedButton7, SpeedButton1}) {
    // Signals are blocked so the button handlers do not run; the lines below reset the view
    // instead.
    const QSignalBlocker block(b);
    b->setChecked(false);
  }
  Timer5.stop();
  playbackChanged(false);
  draw->setMetermode(false);
  draw->TrackMVoltage = false;
  // Overlay mode is cleared in the model itself.
  draw->model.OverlayMode = false;
}

void RecorderPage::takeHandTool() {
  // Turns the hand tool back on and switches zoom and meter modes off in the view.
  HandMove->setChecked(true);
  draw->setZoomMode(false);
  draw->setMetermode(false);
}

void RecorderPage::autoSize() {
  // Fitting changes the total band height, so the vertical bar must follow.
  draw->autoSizeChannels();
  UpdateScrollBars();
}

// --- Selection ---

void RecorderPage::showSelection() {
  // null when no channel is selected or the selected id has no channel.
  const TChannelRecord* ch = draw->model.channelById(draw->model.SelectedId);
  if (!ch) {
    SpeedButton8->setEnabled(false);
    KillFunctionButton->setEnabled(false);
    statusText(QString());  // no caption of a channel that is not there
    return;
  }
  // null when the channel has no function, which disables both function buttons below.
  TChFunction* function = functions.findFunction(ch->Id);
  {
    // Signals are blocked so showing the channel's state does not write it back through the
    // toggled handler.
    const QSignalBlocker block(SpeedButton2022);
    SpeedButton2022->setChecked(ch->TraceMode != 0);
  }
  std::string name;
  draw->model.nameOfId(ch->Id, name);
  statusText(q(name));
  SpeedButton8->setEnabled(function != nullptr);
  functions.handLevelButton(*levelButton_, ch->Id);
  // A function window that is open is refilled for the newly selected channel.
  if (chFuctionForm && chFuctionForm->isVisible()) chFuctionForm->FormShow();
  // Removing is possible exactly when the channel has a function.
  KillFunctionButton->setEnabled(SpeedButton8->isEnabled());
}

void RecorderPage::openFunctionWindow() {
  if (chFuctionForm) chFuctionForm->fillForSelection();
}

void RecorderPage::KillFunctionButtonClick() {
  // Nothing happens when the selected channel has no function.
  if (TChFunction* function = functions.findFunction(draw->model.SelectedId)) {
    functions.detach(function);
    showSelection();
  }
}

void RecorderPage::showChannelMenu(int channelId, const QPoint& globalPosition) {
  // The channel id is stored on the menu for the filter actions to read.
  PopupMenu1->setProperty("channel", channelId);
  const int threshold = draw->model.filterOf(channelId);
  // The item matching the channel's filter is checked; a filter value that none of the items shows
  // leaves all of them unchecked.
  for (QAction* item : N9->actions()) item->setChecked(item->data().toInt() == threshold);
  PopupMenu1->popup(globalPosition);
}

// --- Measuring frames ---

TVRamka* RecorderPage::Button1Click() {
  // A new frame takes the page's current colours and header height; its header menu records which
  // frame was clicked.
  auto* frame = new TVRamka(*draw);  // the view owns it
  frame->colors = frameColors_;
  frame->Frame.HeaderHeight = frameHeaderHeight_;
  frame->onHeaderMenu = [this](TVRamka& target, const QPoint& globalPosition) {
    menuFrame_ = &target;
    RamkaMenu->popup(globalPosition);
  };
  draw->update();
  return frame;
}

void RecorderPage::setFrameLook(const RamkaColors& colors, int headerHeight) {
  frameColors_ = colors;
  // The look is stored for frames made later, then applied to every frame already in the view.
  frameHeaderHeight_ = headerHeight;
  for (const auto& object : draw->Overlays.list())
    if (auto* frame = dynamic_cast<TVRamka*>(object.get())) {
      frame->colors = colors;
      frame->Frame.HeaderHeight = headerHeight;
    }
  draw->update();
}

// The frame the menu was opened on, if the view still has it.
void RecorderPage::buildFrameMenu() {
  RamkaMenu = new QMenu(this);
  RamkaMenu->setObjectName("RamkaMenu");
  auto target = [this]() -> TVRamka* {
    for (const auto& object : draw->Overlays.list())
      if (object.get() == menuFrame_) return dynamic_cast<TVRamka*>(object.get());
    return nullptr;
  };
  QAction* centre = RamkaMenu->addAction("По центру выбранного канала");
  centre->setObjectName("RamkaCentreItem");
  connect(centre, &QAction::triggered, this, [this, target] {
    if (TVRamka* frame = target(); frame && frame->centreOnSelectedChannel()) draw->update();
  });
  QAction* remove = RamkaMenu->addAction("Убрать рамку");
  remove->setObjectName("RamkaRemoveItem");
  connect(remove, &QAction::triggered, this, [this, target] {
    if (TVRamka* frame = target()) draw->Overlays.remove(frame);
    // Cleared even when the frame was already gone, so no old pointer remains.
    menuFrame_ = nullptr;
  });
}
