/*
 * Builds and runs the main window: tab pages for the channel table, the recorder view, the live
 * oscilloscope, the motor tester and the settings, plus menus, a status bar and docked marker
 * windows. The constructor wires the widgets to the recorder view draw through signals and
 * callbacks, so the time base boxes, scroll bars and tool buttons drive draw, and draw's events
 * feed the scroll bar, status bar and marker list. Opening a recording resets the recorder's modes
 * and time base in numbered steps, and saving writes through the view's model. On each tab switch
 * pageChanging runs for the page left and then pageChanged for the page entered, stopping or
 * starting playback, the live oscilloscope and the voltmeter. An application-wide event filter
 * supplies the keyboard shortcuts, and closing stores the settings page's values.
 */
#include "app/mainUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QMouseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "acquisition/device.h"
#include "acquisition/oscilloscope.h"
#include "app/MarkerFrm.h"
#include "app/MarkerOpFrm.h"
#include "app/appfiles.h"
#include "app/channeltablewidget.h"
#include "app/nameeditform.h"
#include "app/namelistform.h"
#include "app/numbertext.h"
#include "app/oscpage.h"
#include "app/statuspanel.h"
#include "app/controls.h"
#include "app/userprompt.h"
#include "recording/recerror.h"
#include "view/oscdraw.h"

namespace {

// The time-per-screen choices of the recorder, shortest first.
const char* const kScreenLengths[] = {"1 ms",  "2 ms",  "5 ms",   "10 ms",  "20 ms",  "50 ms",
                                      "100 ms", "200 ms", "500 ms", "1 sec",  "2 sec",  "5 sec",
                                      "10 sec", "20 sec", "50 sec", "100 sec", "200 sec"};
// Grid spacing choices in milliseconds, as the box's label says; YAxisTicChange parses whichever
// text is chosen or typed.
const char* const kTicks[] = {"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"};
// Period of Timer5; each tick advances playback by PlaybackStep, so at 40 ms the recording moves
// 25 steps a second.
constexpr int kPlaybackIntervalMs = 40;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- The about box ---

TAboutBox::TAboutBox(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
  setObjectName("TAboutBox");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("<h1 style='color:#7CFC00'>Korvid</h1>");
  auto* text = new QLabel(QString("Осциллограф-мотортестер для диагностики двигателей<br>%1<br><br>"
                                  "Нажмите любую клавишу")
                              .arg(kProductAddress));
  text->setAlignment(Qt::AlignCenter);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(text);
  setStyleSheet("TAboutBox { background: #101418; } QLabel { color: #d0d8e0; }");
  // A plain QWidget subclass paints the style sheet's background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  resize(420, 220);
}

// Modal for the whole application but not blocking: show() returns at once, unlike exec().
void TAboutBox::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
}

void TAboutBox::showEvent(QShowEvent* event) {
  // In the middle of the screen: without a window manager nobody else places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QWidget::showEvent(event);
}

// --- Construction ---

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("TForm1");
  setWindowTitle(kProductName);
  // Index 0 is black, the background; buildChannelsPage clamps table lines to 1..8, so a channel
  // never gets the background colour.
  Palette = {clBlack, clLime, clYellow, clRed, clAqua, clFuchsia, clSkyBlue, clBlue, clWhite};

  // Three views share one palette: draw is the recorder page's view, draw1 goes to the
  // oscilloscope page and Draw2 to the motor tester page.
  draw = new ToscDrawWindow;
  draw->setObjectName("draw");
  draw1 = new ToscDrawWindow;
  draw1->setObjectName("draw1");
  Draw2 = new ToscDrawWindow;
  Draw2->setObjectName("Draw2");
  for (ToscDrawWindow* view : {draw, draw1, Draw2}) {
    view->model.Palette = Palette;
    // StrongFocus lets a view take focus by click or Tab, which the shortcuts in eventFilter test
    // with hasFocus().
    view->setFocusPolicy(Qt::StrongFocus);
  }

  // The tab order fixes the page indices the rest of the class tests: 1 is the recorder, 2 the
  // oscilloscope.
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(buildChannelsPage(), "Каналы");
  PageControl1->addTab(buildRecorderPage(), "самописец");
  PageControl1->addTab(buildOscilloscopePage(), "Осциллограф");
  PageControl1->addTab(buildMotorTesterPage(), "Мотортестер");
  PageControl1->addTab(buildSettingsPage(), "Настройки");
  setCentralWidget(PageControl1);
  setDockNestingEnabled(true);  // tool windows dock left and at the bottom

  // The order matters: hookRecorderButtons connects to N20 and N23 from buildMenus and to
  // MarkerForm from buildMarkerWindows, so those must run first.
  buildMenus();
  buildStatusBar();
  hookRecorderView();
  buildMarkerWindows();
  hookRecorderButtons();

  // Commands without their feature yet start disabled.
  SpeedButton21->setEnabled(false);
  // The channel table's SetRecordCommandsEnabled callback turns BitBtn1 on again once a line is
  // enabled.
  BitBtn1->setEnabled(false);
  N6->setVisible(false);
  N6->setEnabled(false);

  // currentChanged reports only the new index, so currentPage_ keeps the previous one for
  // pageChanging.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    pageChanging(currentPage_);
    currentPage_ = index;
    pageChanged(index);
  });
  connect(&Timer5, &QTimer::timeout, this, &TForm1::Timer5Timer);
  Timer5.setInterval(kPlaybackIntervalMs);
  // Blinks the demo label between yellow and aqua every 500 ms; the static flag is shared by every
  // TForm1.
  connect(&DemoTimer, &QTimer::timeout, this, [this] {
    static bool yellow = false;
    yellow = !yellow;
    DemoLabel->setStyleSheet(yellow ? "color: yellow" : "color: aqua");
  });
  DemoTimer.setInterval(500);
  DemoLabel->setVisible(true);
  DemoTimer.start();
  // Sees the key events of every widget of the application; eventFilter passes on those outside
  // this window, and the destructor removes the filter.
  qApp->installEventFilter(this);

  QSettings settings;
  // With no stored geometry, as on a first start, the window fills the primary screen's available
  // area.
  if (!restoreGeometry(settings.value("main/geometry").toByteArray()))
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  restoreSettings(settings);
}

// The settings page's values: restored at start, stored at exit.
void TForm1::restoreSettings(QSettings& settings) {
  // The stored index is clamped to the list, so a stale value picks the nearest item: 15 with 11
  // items gives index 10.
  ComboBox1->setCurrentIndex(std::clamp(settings.value("device/rate", 0).toInt(), 0, ComboBox1->count() - 1));
  // Each default is the edit's current text, so a missing key keeps the constructor's value
  // ("32768", "10", "1").
  USBBufferSize->setText(settings.value("device/bufferSize", USBBufferSize->text()).toString());
  USBDelayEdit->setText(settings.value("device/delayMs", USBDelayEdit->text()).toString());
  ChOffset->setChecked(settings.value("device/channelOffsetOn", false).toBool());
  OfstEdit->setText(settings.value("device/channelOffset", OfstEdit->text()).toString());
}

void TForm1::storeSettings(QSettings& settings) const {
  // Called from closeEvent on every close; the keys match those restoreSettings reads.
  settings.setValue("main/geometry", saveGeometry());
  settings.setValue("device/rate", ComboBox1->currentIndex());
  settings.setValue("device/bufferSize", USBBufferSize->text());
  settings.setValue("device/delayMs", USBDelayEdit->text());
  settings.setValue("device/channelOffsetOn", ChOffset->isChecked());
  settings.setValue("device/channelOffset", OfstEdit->text());
}

TForm1::~TForm1() { qApp->removeEventFilter(this); }

void TForm1::buildMenus() {
  QMenu* file = menuBar()->addMenu("Файл");
  N2 = file->addAction("Открыть...", this, &TForm1::N2Click);
  N2->setObjectName("N2");
  N2->setShortcut(QKeySequence::Open);
  N16 = file->addAction("Сохранить как...", this, &TForm1::N16Click);
  N16->setObjectName("N16");
  // SaveAction is N16 under a second name; OpenRecording enables it once a recording shows.
  SaveAction = N16;
  SaveAction->setEnabled(false);
  // No slot is connected here; the channel table's SetSaveChCfgEnabled callback and opening a file
  // enable it.
  SaveChCfgAction = file->addAction("Сохранить набор каналов...");
  SaveChCfgAction->setObjectName("SaveChCfgAction");
  SaveChCfgAction->setEnabled(false);
  file->addSeparator();
  // Exit goes through close(), so closeEvent still offers to save and stores the settings.
  N5 = file->addAction("Выход", this, &QWidget::close);
  N5->setObjectName("N5");

  QMenu* tools = menuBar()->addMenu("Инструменты");
  N13 = tools->addAction("Параметры канала...");
  N18 = tools->addAction("Функции каналов...");
  N20 = tools->addAction("Список маркеров");
  N20->setCheckable(true);
  N23 = tools->addAction("Параметры маркера...");
  N25 = tools->addAction("Анализ давления в цилиндре...");
  UART1 = tools->addAction("Декодер последовательной линии...");
  N6 = tools->addAction("Калибровка...");
  const std::pair<QAction*, const char*> toolNames[] = {{N13, "N13"}, {N18, "N18"}, {N20, "N20"}, {N23, "N23"},
                                                        {N25, "N25"}, {UART1, "UART1"}, {N6, "N6"}};
  for (auto [action, name] : toolNames) {
    action->setObjectName(name);
    action->setEnabled(false);
  }

  QMenu* configs = menuBar()->addMenu("Конфигурации");
  N27 = configs->addAction("Сохранить конфигурацию...");
  N28 = configs->addAction("Загрузить конфигурацию...");
  N30 = configs->addAction("База конфигураций...");
  for (auto [action, name] : {std::pair{N27, "N27"}, std::pair{N28, "N28"}, std::pair{N30, "N30"}}) {
    action->setObjectName(name);
    action->setEnabled(false);
  }

  QMenu* help = menuBar()->addMenu("Справка");
  N12 = help->addAction("Демонстрация");
  N12->setObjectName("N12");
  N12->setEnabled(false);
  // A new about box is made, parented to this window, each time the command runs.
  N4 = help->addAction("О программе...", this, [this] { (new TAboutBox(this))->ShowModal(); });
  N4->setObjectName("N4");
}

QWidget* TForm1::buildChannelsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  ChannelTable = new ChannelTableWidget;
  myGrid1 = ChannelTable->myGrid1;
  ChannelTable->SetPaletteSource([this](int line) { return Palette[size_t(std::clamp(line, 1, 8))]; });
  ChannelTable->SetRecorderModel(&draw->model);
  // The callback reads BitBtn1 and SpeedButton20 when it runs, so the table must not call it
  // before those buttons are created below.
  ChannelTable->Table().SetRecordCommandsEnabled = [this](bool anyEnabled) {
    BitBtn1->setEnabled(anyEnabled);
    SpeedButton20->setEnabled(anyEnabled);
  };
  ChannelTable->Table().SetSaveChCfgEnabled = [this](bool enabled) { SaveChCfgAction->setEnabled(enabled); };
  NameEditForm = new TNameEditForm(this);
  // The names list works with the name editor, so the editor is created first.
  Namelistfrom = new TNamelistfrom(NameEditForm, this);
  ChannelTable->Table().ShowNamesList = [this] { return ChooseName(*Namelistfrom); };
  layout->addWidget(ChannelTable, 1);
  auto* commands = new QHBoxLayout;
  BitBtn1 = MakeToolButton("BitBtn1", "Запись", "Записать новую запись с прибора", false);
  SpeedButton20 = MakeToolButton("SpeedButton20", "Запись в память", "Запись с прибора в память", false);
  SpeedButton21 = MakeToolButton("SpeedButton21", "Стоп", "Остановить запись", false);
  for (QToolButton* b : {BitBtn1, SpeedButton20, SpeedButton21}) {
    b->setEnabled(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commands->addWidget(b);
  }
  commands->addStretch(1);
  DemoLabel = new QLabel("Демонстрация: меню «Справка»");
  DemoLabel->setObjectName("DemoLabel");
  commands->addWidget(DemoLabel);
  layout->addLayout(commands);
  return page;
}

QWidget* TForm1::buildRecorderPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(2);
  // The buttons sit in a tool bar, which folds what does not fit behind its
  // extension arrow on narrow screens; the time base boxes stay in view.
  auto* buttons = new QToolBar;
  buttons->setObjectName("RecorderToolBar");
  buttons->setIconSize(QSize(16, 16));

  HandMove = MakeToolButton("HandMove", "↔", "Перемещение записи мышью", true);
  SpeedButton1 = MakeToolButton("SpeedButton1", "A", "Слежение за амплитудой (A)", true);
  SpeedButton3 = MakeToolButton("SpeedButton3", "Z", "Увеличение выделенного участка (Z)", true);
  SpeedButton6 = MakeToolButton("SpeedButton6", "⊢⊣", "Измерение времени", true);
  SpeedButton17 = MakeToolButton("SpeedButton17", "M+", "Добавление маркеров двойным щелчком", true);
  SCMarkerBtn = MakeToolButton("SCMarkerBtn", "AB", "Базовые маркеры A и B", true);
  SpeedButton2 = MakeToolButton("SpeedButton2", "≡", "Горизонтальная сетка", true);
  SpeedButton4 = MakeToolButton("SpeedButton4", "↑", "Сдвинуть выбранный канал", false);
  SpeedButton9 = MakeToolButton("SpeedButton9", "⊞", "Все каналы в одной полосе", true);
  SpeedButton12 = MakeToolButton("SpeedButton12", "±", "Инвертировать выбранный канал", true);
  SpeedButton2022 = MakeToolButton("SpeedButton2022", "~", "Сглаживание выбранного канала", true);
  AutoSizeBtn = MakeToolButton("AutoSizeBtn", "⇕", "Уместить каналы по высоте", false);
  SpeedButton5 = MakeToolButton("SpeedButton5", "▶", "Воспроизведение", true);
  SpeedButton7 = MakeToolButton("SpeedButton7", "▶▶", "Синхронное воспроизведение", true);
  AddFuncBtn = MakeToolButton("AddFuncBtn", "f+", "Добавить функцию канала", false);
  KillFunctionButton = MakeToolButton("KillFunctionButton", "f−", "Удалить функцию канала", false);
  SpeedButton8 = MakeToolButton("SpeedButton8", "f…", "Параметры функции канала", false);
  FilterOptButton = MakeToolButton("FilterOptButton", "⌇", "Фильтр выбросов", false);
  SpeedButton18 = MakeToolButton("SpeedButton18", "=", "Калькулятор", false);
  SpeedButton10 = MakeToolButton("SpeedButton10", "?", "Справка", false);
  Button1 = MakeToolButton("Button1", "□", "Измерительная рамка", false);
  for (QToolButton* b : {HandMove, SpeedButton1, SpeedButton3, SpeedButton6, SpeedButton17, SCMarkerBtn, SpeedButton2,
                         SpeedButton4, SpeedButton9, SpeedButton12, SpeedButton2022, AutoSizeBtn, SpeedButton5,
                         SpeedButton7, AddFuncBtn, KillFunctionButton, SpeedButton8, FilterOptButton, SpeedButton18,
                         SpeedButton10, Button1})
    buttons->addWidget(b);
  // Features that arrive with their own windows stay disabled until then.
  for (QToolButton* b : {SpeedButton7, AddFuncBtn,
                         KillFunctionButton, SpeedButton8, FilterOptButton, SpeedButton18, Button1})
    b->setEnabled(false);
  HandMove->setChecked(true);

  bar->addWidget(new QLabel("Развертка:"));
  // The recorder's default time base; OpenRecording sets the same "1 sec" again for each
  // recording.
  MySuperEdit1 = MakeEditableCombo("MySuperEdit1", kScreenLengths, 7);
  MySuperEdit1->setCurrentText("1 sec");
  bar->addWidget(MySuperEdit1);
  bar->addWidget(new QLabel("Сетка, мс:"));
  YAxisTic = MakeEditableCombo("YAxisTic", kTicks, 5);
  YAxisTic->setCurrentText("100");
  bar->addWidget(YAxisTic);
  bar->addSpacing(8);
  bar->addWidget(buttons, 1);
  layout->addLayout(bar);

  auto* area = new QGridLayout;
  area->setSpacing(0);
  area->addWidget(draw, 0, 0);
  // Hidden until the channels' layout is taller than the view; UpdateScrollBars shows it and sets
  // its range.
  ScrollBar2 = new QScrollBar(Qt::Vertical);
  ScrollBar2->setObjectName("ScrollBar2");
  ScrollBar2->setVisible(false);
  area->addWidget(ScrollBar2, 0, 1);
  ScrollBar1 = new QScrollBar(Qt::Horizontal);
  ScrollBar1->setObjectName("ScrollBar1");
  area->addWidget(ScrollBar1, 1, 0);
  layout->addLayout(area, 1);

  // editingFinished covers typed text and activated covers a pick from the list; both apply the
  // time base.
  connect(MySuperEdit1->lineEdit(), &QLineEdit::editingFinished, this, &TForm1::MySuperEdit1Change);
  connect(MySuperEdit1, &QComboBox::activated, this, [this] { MySuperEdit1Change(); });
  connect(YAxisTic->lineEdit(), &QLineEdit::editingFinished, this, &TForm1::YAxisTicChange);
  connect(YAxisTic, &QComboBox::activated, this, [this] { YAxisTicChange(); });
  // followView sets scrollFromView_ while it moves the bar to the view's position, so the view is
  // not told to move back to where it already is.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) {
    if (!scrollFromView_) draw->setPosition(value);
  });
  // The value is negated: scrolled down by 120 pixels, the channel stack's top sits at -120.
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int value) { draw->SetLayoutTop(-value); });
  connect(SpeedButton2, &QToolButton::toggled, this, [this](bool on) { draw->setShowHorAxis(on); });
  // Each click raises the selected channel's offset by 5; PositionOfId gives a negative place when
  // no channel is selected, and then nothing changes.
  connect(SpeedButton4, &QToolButton::clicked, this, [this] {
    const int at = draw->model.PositionOfId(draw->model.SelectedId);
    if (at < 0) return;
    draw->model.OffsetA[size_t(at)] += 5;
    draw->Redraw();
  });
  // Switching between one band and separate bands changes the channel heights, so they are
  // refitted at once.
  connect(SpeedButton9, &QToolButton::toggled, this, [this](bool on) {
    draw->setOverlayMode(on);
    draw->AutoSizeChannels();
  });
  connect(SpeedButton12, &QToolButton::toggled, this, [this](bool on) {
    if (draw->model.SelectedId < 0) return;
    draw->model.SetInverted(draw->model.SelectedId, on);
    draw->Redraw();
  });
  // TraceMode 1 smooths the selected channel's trace; selectionChanged sets the button from the
  // next selected channel's own mode.
  connect(SpeedButton2022, &QToolButton::toggled, this, [this](bool on) {
    if (TChannelRecord* ch = draw->model.ChannelById(draw->model.SelectedId)) {
      ch->TraceMode = on ? 1 : 0;
      draw->Redraw();
    }
  });
  connect(AutoSizeBtn, &QToolButton::clicked, this, [this] { draw->AutoSizeChannels(); });
  connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
  connect(SpeedButton10, &QToolButton::clicked, this, [this] { message("Пока нету"); });
  return page;
}

QWidget* TForm1::buildOscilloscopePage() {
  // OscPage keeps a pointer to this buffer and its size, so LiveBuffer must not be resized or
  // reassigned afterwards.
  LiveBuffer.assign(size_t(kLiveBufferBytes), 0);
  OscPage = new OscilloscopePage(draw1, LiveBuffer.data(), int64_t(LiveBuffer.size()));
  OscPage->ChannelTable = &ChannelTable->Table();
  // Running is shared by pointer: the page and pageChanging/pageChanged read the same flag.
  OscPage->Running = &Running;
  OscPage->SetStatusText = [this](const QString& text) { StatusPanel[2]->setText(text); };
  OscPage->SuspendVoltmeter = [this] { SuspendVoltmeter(); };
  OscPage->ResumeVoltmeter = [this] { ResumeVoltmeter(); };
  // These read widgets that buildSettingsPage creates after this page, so the page may call them
  // only once construction is over.
  OscPage->BufferSizeText = [this] { return USBBufferSize->text(); };
  OscPage->DelayText = [this] { return USBDelayEdit->text(); };
  OscPage->RateIndex = [this] { return ComboBox1->currentIndex(); };
  // An unchecked offset box gives no offset at all rather than the edit's text.
  OscPage->OffsetText = [this]() -> std::optional<QString> {
    if (!ChOffset->isChecked()) return std::nullopt;
    return OfstEdit->text();
  };
  OscPage->Capturing = [this] { return Capturing; };
  return OscPage;
}

QWidget* TForm1::buildMotorTesterPage() {
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName("TabSheet4");
  auto* layout = new QVBoxLayout(TabSheet4);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* note = new QLabel("Мотортестер: синхронизация по 1-му цилиндру, емкостный датчик высокого напряжения");
  note->setStyleSheet("color: gray");
  layout->addWidget(note);
  layout->addWidget(Draw2, 1);
  return TabSheet4;
}

QWidget* TForm1::buildSettingsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* note = new QLabel("Настройки программы сохраняются при выходе и восстанавливаются при запуске.");
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* device = new QGroupBox("Прибор");
  device->setObjectName("DeviceGroup");
  auto* deviceLayout = new QVBoxLayout(device);
  // DevicePresent is read once while the page is built; the text does not follow later changes.
  deviceLayout->addWidget(new QLabel(DevicePresent ? "Прибор подключен."
                                                   : "Прибор не подключен: осциллограф и мотортестер "
                                                     "работают от записей."));
  layout->addWidget(device);

  // How the live modes read the instrument; read when a live mode starts.
  auto* reading = new QGroupBox("Чтение с прибора");
  reading->setObjectName("ReadingGroup");
  auto* readingLayout = new QGridLayout(reading);
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  // The item's place is what device/rate stores and RateIndex hands to the live page, so
  // reordering items changes the meaning of stored settings.
  ComboBox1->addItems({"400000 в секунду", "200000 в секунду", "100000 в секунду", "50000 в секунду",
                       "25000 в секунду", "12500 в секунду", "6250 в секунду", "1 в секунду", "1 в 10 секунд",
                       "1 в 30 секунд", "1 в 60 секунд"});
  USBBufferSize = new QLineEdit("32768");
  USBBufferSize->setObjectName("USBBufferSize");
  USBDelayEdit = new QLineEdit("10");
  USBDelayEdit->setObjectName("USBDelayEdit");
  ChOffset = new QCheckBox("Смещение канала в блоке прибора");
  ChOffset->setObjectName("ChOffset");
  OfstEdit = new QLineEdit("1");
  OfstEdit->setObjectName("OfstEdit");
  readingLayout->addWidget(new QLabel("Частота оцифровки (всего):"), 0, 0);
  readingLayout->addWidget(ComboBox1, 0, 1);
  readingLayout->addWidget(new QLabel("Размер буфера, байт:"), 1, 0);
  readingLayout->addWidget(USBBufferSize, 1, 1);
  readingLayout->addWidget(new QLabel("Задержка чтения, мс:"), 2, 0);
  readingLayout->addWidget(USBDelayEdit, 2, 1);
  readingLayout->addWidget(ChOffset, 3, 0);
  readingLayout->addWidget(OfstEdit, 3, 1);
  readingLayout->setColumnStretch(2, 1);
  layout->addWidget(reading);
  layout->addStretch(1);
  return page;
}

void TForm1::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  // Panels 0, 2 and 3 are labels and panel 1 is a glyph panel; added in order 0 to 3, with panel 2
  // taking the spare width.
  for (int i : {0, 2, 3}) {
    StatusPanel[i] = new QLabel;
    StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanel[i]->setMinimumWidth(i == 2 ? 160 : 100);
  }
  StatusPanel1 = new StatusGlyphPanel(bar);
  bar->addWidget(StatusPanel[0]);
  bar->addWidget(StatusPanel1);
  bar->addWidget(StatusPanel[2], 1);
  bar->addWidget(StatusPanel[3]);
}

void TForm1::hookRecorderView() {
  // Keeps the scroll bar on the view's position when the view moves itself, by hand drag or its
  // own position change.
  auto followView = [this] {
    scrollFromView_ = true;
    ScrollBar1->setValue(int(draw->position()));
    scrollFromView_ = false;
  };
  draw->onhandmove.connect(followView);
  draw->onChangePosition.connect(followView);
  draw->onWMWeel = [this](int delta) { wheelOverRecorder(delta); };
  // A null marker, when the mouse leaves one, clears the text.
  draw->onmouseonmarker = [this](const TMarkerInfo* marker) {
    StatusPanel[2]->setText(marker ? QString::fromStdString(marker->text) : QString());
  };
  draw->onsetselected = [this] { selectionChanged(); };
  draw->onnchheight = [this] { UpdateScrollBars(); };
  draw->onzoom = [this](const QRect&, int64_t bpos, int32_t rlen, uint8_t, int32_t, int keys) {
    OnZoom(bpos, rlen, keys);
  };
  draw->model.onmessage = [this](const std::string& text) { message(q(text)); };
  // Only a release over the info panel column at the left of the view opens the menu of the
  // channel under the cursor.
  draw->onmouseup = [this](QMouseEvent* event) {
    const int x = int(event->position().x()), y = int(event->position().y());
    if (x >= draw->model.InfoPanelWidth) return;
    const int id = draw->HitChannel(y);
    if (id >= 0) ShowChannelMenu(id, event->globalPosition().toPoint());
  };

  // Filter levels of the channel menu, in raw steps (0 = off).
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N9 = PopupMenu1->addMenu("Фильтр выбросов");
  N9->setObjectName("N9");
  for (int level : {0, 5, 10, 20, 30, 50, 80}) {
    QAction* item = N9->addAction(level == 0 ? QString("Выключен") : QString("%1").arg(level));
    item->setCheckable(true);
    // The level is kept in the item so ShowChannelMenu can check the item equal to the channel's
    // current level.
    item->setData(level);
    connect(item, &QAction::triggered, this, [this, level] {
      // The channel is read from the property ShowChannelMenu stored just before the menu opened.
      const int id = PopupMenu1->property("channel").toInt();
      draw->model.SetFilter(id, uint8_t(level));
      selectionChanged();
      draw->Redraw();
    });
  }
}

void TForm1::buildMarkerWindows() {
  // The marker list takes the options window, so the options window is created first; both dock at
  // the left and start hidden.
  MarkerOptionForm = new TMarkerOptionForm(this);
  MarkerForm = new TMarkerForm(draw, MarkerOptionForm, this);
  DockToolWindow(MarkerForm, false);
  DockToolWindow(MarkerOptionForm, false);
  MarkerForm->hide();
  MarkerOptionForm->hide();
  // The model's marker events mirror each added or deleted marker into the list.
  draw->model.onaddmarker = [this](TMarkerInfo& marker) { MarkerForm->AddMarker(marker); };
  draw->model.ondeletemarker = [this](TMarkerInfo& marker) { MarkerForm->RemoveMarker(marker); };
  MarkerOptionForm->OnApplied = [this] {
    draw->update();
    MarkerForm->Refresh();
  };
  MarkerForm->ShowOptions = [this] { MarkerOptionForm->show(); };
  // A window shown is listed once, a window hidden is removed, so pageChanged only toggles the
  // windows actually open; the blocker keeps N20's signals quiet while its check mark follows.
  MarkerForm->OnShownChanged = [this](QWidget* window, bool shown) {
    if (shown && std::find(RecorderToolWindows.begin(), RecorderToolWindows.end(), window) == RecorderToolWindows.end())
      RecorderToolWindows.push_back(window);
    if (!shown)
      RecorderToolWindows.erase(std::remove(RecorderToolWindows.begin(), RecorderToolWindows.end(), window),
                                RecorderToolWindows.end());
    const QSignalBlocker block(N20);
    N20->setChecked(shown);
  };
}

void TForm1::hookRecorderButtons() {
  for (QToolButton* b : {SpeedButton1, SpeedButton3, SpeedButton6, SpeedButton17, SCMarkerBtn}) b->setEnabled(true);
  N20->setEnabled(true);
  N23->setEnabled(true);
  connect(SpeedButton1, &QToolButton::toggled, this, [this](bool on) {
    draw->TrackMVoltage = on;
    draw->update();
  });
  connect(SpeedButton3, &QToolButton::toggled, this, [this](bool on) { draw->setZoomMode(on); });
  connect(SpeedButton6, &QToolButton::toggled, this, [this](bool on) { draw->setMetermode(on); });
  connect(SpeedButton17, &QToolButton::toggled, this, [this](bool on) {
    draw->setAddMarkerMode(on);
    if (on) MarkerForm->show();
  });
  connect(SCMarkerBtn, &QToolButton::toggled, this, [this](bool on) { draw->setBaseMarkersVisible(on); });
  connect(N20, &QAction::triggered, this, [this](bool checked) { MarkerForm->setVisible(checked); });
  connect(N23, &QAction::triggered, this, [this] { MarkerOptionForm->show(); });
  // Modes exclude each other in the view; the buttons follow.
  auto follow = [this] {
    for (auto [button, on] : {std::pair{SpeedButton3, draw->ZoomMode()}, std::pair{SpeedButton6, draw->metermode()},
                              std::pair{SpeedButton17, draw->AddMarkerMode()}}) {
      const QSignalBlocker block(button);
      button->setChecked(on);
    }
  };
  // Connected after each button's own handler, so follow runs once the view has switched modes and
  // unchecks, with signals blocked, any button whose mode the view turned off.
  for (QToolButton* b : {SpeedButton3, SpeedButton6, SpeedButton17}) connect(b, &QToolButton::toggled, this, follow);
}

void TForm1::wheelOverRecorder(int delta) {
  // One wheel step moves 1% of a screen: 1000 ms at freq 100000 gives 1000 × 100000 / 1000 / 100 =
  // 1000; short screens still move at least 1.
  const int64_t step = std::max<int64_t>(1, std::llround(double(draw->ScreenLengthMS()) * draw->freq() / 1000 / 100));
  if (delta > 0 && draw->position() < draw->scrollMaximum())
    draw->setPosition(draw->position() + step);
  else if (delta < 0 && draw->position() > 0)
    draw->setPosition(draw->position() - step);
}

void TForm1::ShowChannelMenu(int channelId, const QPoint& globalPosition) {
  // The filter items' handlers read the channel id from this property.
  PopupMenu1->setProperty("channel", channelId);
  const int threshold = draw->model.FilterOf(channelId);
  for (QAction* item : N9->actions()) item->setChecked(item->data().toInt() == threshold);
  PopupMenu1->popup(globalPosition);
}

void TForm1::DockToolWindow(QDockWidget* window, bool bottom) {
  window->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::BottomDockWidgetArea);
  addDockWidget(bottom ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea, window);
  auto refit = [this] {
    draw->AutoSizeChannels();
    // Refitting runs whenever a tool window docks elsewhere or floats, since the view's size
    // changes.
    draw->AutoSizeChannels();  // the second pass sees the final size of the view
  };
  connect(window, &QDockWidget::dockLocationChanged, this, refit);
  connect(window, &QDockWidget::topLevelChanged, this, refit);
}

// Under F5 on the recorder page; OpenRecording reads a channel set's header into a scratch model
// only, leaving the view unchanged.
void TForm1::OpenChannelSetCommand() {
  QFileDialog dialog(this, "Открыть набор каналов");
  dialog.setNameFilters({"Все файлы (*)", "Наборы каналов (*.osc)", "Записи (*.osd)"});
  dialog.selectNameFilter("Наборы каналов (*.osc)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    OpenRecording(dialog.selectedFiles().first(), false);
}

void TForm1::message(const QString& text) {
  userprompt::Message(this, text);
}

// --- Opening ---

void TForm1::N2Click() {
  // The first open starts in the demo folder; after that in the folder of the last recording
  // chosen.
  QSettings settings;
  const QString folder = settings.value("main/lastFolder", q(demoFolder())).toString();
  QFileDialog dialog(this, "Открыть запись", folder);
  dialog.setNameFilters({"Все файлы (*)", "Наборы каналов (*.osc)", "Записи (*.osd)"});
  dialog.selectNameFilter("Записи (*.osd)");  // index 3 of the original's filters
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // The folder is remembered only when a file was chosen.
  settings.setValue("main/lastFolder", QFileInfo(path).absolutePath());
  OpenFromCommand(path);
}

void TForm1::OpenFromCommand(const QString& path) {
  // Cleared first, so zooming back cannot return to screens of the previous recording.
  zoomHistory.Clear();
  OpenRecording(path, false);
  SaveChCfgAction->setEnabled(false);
  // Overrides OpenRecording's enabling: the action ends up on only when the channel table has an
  // enabled line.
  if (ChannelTable->Table().AnyEnabled()) SaveChCfgAction->setEnabled(true);
  // The length panel changes only when a recording, not a channel set, opened all the way through.
  if (!IsChannelSetFile(path.toStdString()) && openedAFile_)
    StatusPanel[3]->setText(q(LengthPanelText(draw->model.RecordingDuration())));
}

void TForm1::releaseRecorderButtons() {
  // Unchecked with signals blocked so their handlers do not run; the view's meter, tracking and
  // overlay states are reset directly below instead.
  for (QToolButton* b : {SpeedButton6, SpeedButton9, SpeedButton5, SpeedButton3, SpeedButton7, SpeedButton1}) {
    const QSignalBlocker block(b);
    b->setChecked(false);
  }
  Timer5.stop();
  draw->setMetermode(false);
  draw->TrackMVoltage = false;
  draw->model.OverlayMode = false;
}

void TForm1::OpenRecording(const QString& path, bool inMemory) {
  // The step reached goes into the error message: a failure inside UpdateScrollBars reports
  // "Ошибка открытия файла 5".
  int step = 1;
  // Stays false unless every step below completes.
  openedAFile_ = false;
  try {
    if (!inMemory && IsChannelSetFile(path.toStdString())) {
      // A channel set reports its lines through the read event, which the
      // recorder does not act on: the view and the table stay as they are.
      OscModel scratch;
      scratch.ReadRecording(path.toStdString(), kHeaderOnly);
      return;
    }
    SpeedButton5->setEnabled(true);
    releaseRecorderButtons();
    draw->ReadRecording(path.toStdString(), kShowRecording, 0);
    step = 2;
    HandMove->setChecked(true);
    draw->setZoomMode(false);
    draw->setMetermode(false);
    StatusPanel[0]->setText(q(FrequencyPanelText(draw->freq(), draw->freqDiv())));
    // This emits valueChanged with scrollFromView_ false, so the view also moves to the start.
    ScrollBar1->setValue(0);
    step = 3;
    // Also runs MySuperEdit1Change, which may retune the grid; the grid is then forced to 100
    // below.
    applyScreenText("1 sec");
    step = 4;
    YAxisTic->setCurrentText("100");
    YAxisTicChange();
    step = 5;
    UpdateScrollBars();
    step = 6;
    // Switching to the recorder tab runs pageChanging and pageChanged like a click on the tab.
    PageControl1->setCurrentIndex(1);
    step = 7;
    setWindowTitle(q(MainCaption(path.toStdString())));
    SaveAction->setEnabled(true);
    SaveChCfgAction->setEnabled(true);
    // Refitting changes the channel heights, so the scroll bars are recalculated afterwards.
    draw->AutoSizeChannels();
    UpdateScrollBars();
    openedAFile_ = true;
  } catch (const std::exception& e) {
    // The step says how far the opening got; the reader's reason says why.
    message(QString("Ошибка открытия файла %1\n%2").arg(step).arg(QString::fromUtf8(e.what())));
  }
}

void TForm1::N16Click() {
  // Without a recording in the view the command does nothing.
  if (!draw->model.ShowingFile()) return;
  const QString path = QFileDialog::getSaveFileName(this, "Сохранить запись", QString(),
                                                    "Все файлы (*);;Наборы каналов (*.osc);;Записи (*.osd);;Текст (*.txt)");
  if (path.isEmpty()) return;
  // Rows selected in the marker list offer the stretch between their markers.
  uint64_t first = 0, second = 0;
  if (MarkerForm->isVisible())
    if (const auto range = MarkerForm->SelectedRange()) first = range->first, second = range->second;
  try {
    // The text form is chosen only by a ".txt" ending, whatever filter the dialog showed.
    draw->model.WriteRecording(path.toStdString(), path.endsWith(".txt", Qt::CaseInsensitive), first, second);
    // Set only after a write that did not throw; closeEvent asks to save while it is false.
    RecordingSaved = true;
  } catch (const std::exception& e) {
    message(QString::fromUtf8(e.what()));
  }
}

// --- Time base ---

void TForm1::applyScreenText(const QString& text) {
  MySuperEdit1->setCurrentText(text);
  MySuperEdit1Change();
}

void TForm1::MySuperEdit1Change() {
  // Unparsable text is reported and the time base falls back to 1 ms.
  const std::optional<int32_t> parsed = ParseScreenLength(MySuperEdit1->currentText().toStdString());
  int32_t milliseconds = 1;
  if (!parsed)
    message("Ошибка при задании развертки");
  else
    milliseconds = *parsed;
  // A zero length only resets the text; setting the text does not emit editingFinished or
  // activated, so the view keeps its previous length.
  if (milliseconds == 0) {
    MySuperEdit1->setCurrentText("1 ms");
    return;
  }
  draw->setScreenLengthMS(milliseconds);
  const std::optional<double> tick = ParseNumberText(YAxisTic->currentText().toStdString());
  if (!tick) {
    message("Введите шкалу разверки правильно");
    return;
  }
  // When TickForScreen returns a text, the grid box takes it and YAxisTicChange applies it;
  // otherwise the grid stays as typed.
  if (const std::optional<std::string> newTick = TickForScreen(milliseconds, *tick)) {
    YAxisTic->setCurrentText(q(*newTick));
    YAxisTicChange();
  }
  // Re-applies the current position under the new screen length before redrawing.
  draw->setPosition(draw->position());
  draw->Redraw();
  UpdateScrollBars();
}

void TForm1::YAxisTicChange() {
  const std::optional<int32_t> ticks = TicksTimeOfTick(YAxisTic->currentText().toStdString());
  if (!ticks) {
    message("Введите длину разверки правильно");
    return;
  }
  // Zero only resets the text to "2"; the view keeps its previous grid.
  if (*ticks == 0) {
    YAxisTic->setCurrentText("2");
    return;
  }
  draw->TicksTime = *ticks;
  draw->update();
}

void TForm1::UpdateScrollBars() {
  const int64_t maximum = draw->scrollMaximum();
  int64_t step = draw->samplesPerPixel();
  // Zero samples per pixel falls back to 5; the same step is kept for playback.
  if (step == 0) step = 5;
  PlaybackStep = step;
  {
    // The blocker stops range and value changes from calling draw->setPosition back.
    const QSignalBlocker block(ScrollBar1);
    // QScrollBar holds int, so range and steps are capped at INT32_MAX.
    ScrollBar1->setRange(0, int(std::min<int64_t>(maximum, INT32_MAX)));
    ScrollBar1->setSingleStep(int(std::min<int64_t>(step, INT32_MAX)));
    // A page step is one screen of samples, at least 1.
    ScrollBar1->setPageStep(int(std::min<int64_t>(std::max<int64_t>(draw->samplesPerScreen(), 1), INT32_MAX)));
    ScrollBar1->setValue(int(draw->position()));
  }
  // Layout 900 pixels high in a 600-pixel view gives an excess of 300 and a range 0..300.
  const int excess = draw->LayoutHeight() - draw->height();
  ScrollBar2->setVisible(excess > 0);
  if (excess > 0) {
    ScrollBar2->setRange(0, excess);
    ScrollBar2->setSingleStep(1);
  }
}

// --- Playback ---

void TForm1::SpeedButton5Click() {
  // With no recording shown the button springs back unchecked without running this handler again.
  if (!draw->model.ShowingFile()) {
    const QSignalBlocker block(SpeedButton5);
    SpeedButton5->setChecked(false);
    return;
  }
  if (SpeedButton5->isChecked()) {
    int64_t step = draw->samplesPerPixel();
    PlaybackStep = step > 0 ? step : 5;
    Timer5.start();
  } else {
    Timer5.stop();
  }
}

void TForm1::Timer5Timer() {
  // Moving the bar drives the view through valueChanged; the last step is cut at the maximum:
  // value 990, maximum 1000, step 25 gives 1000, and the timer keeps running there.
  if (ScrollBar1->value() < ScrollBar1->maximum())
    ScrollBar1->setValue(int(std::min<int64_t>(ScrollBar1->value() + PlaybackStep, ScrollBar1->maximum())));
}

// --- Zoom history ---

void TForm1::OnZoom(int64_t bpos, int32_t rlen, int keys) {
  if (keys & 8) return;  // Ctrl: the zoom window opens the stretch (its own issue)
  // The current screen text and position are kept so ZoomBack can return to them.
  zoomHistory.Push(MySuperEdit1->currentText().toStdString(), draw->position());
  // Set before and again after the time base change: 250 ms gives "250 ms", whose handler
  // re-applies the position and resets the scroll bar, and the second call puts the zoomed
  // stretch's start back.
  draw->setPosition(bpos);
  applyScreenText(QString("%1 ms").arg(rlen));
  draw->setPosition(bpos);
}

void TForm1::ZoomBack() {
  // Nothing happens when the history is empty.
  const std::optional<ZoomHistory::Entry> entry = zoomHistory.Pop();
  if (!entry) return;
  MySuperEdit1->setCurrentText(q(entry->screenText));
  MySuperEdit1Change();
  draw->setPosition(entry->position);
  UpdateScrollBars();
}

// --- Selection ---

void TForm1::selectionChanged() {
  // With no channel selected the function buttons are disabled and the rest is left as it was.
  const TChannelRecord* ch = draw->model.ChannelById(draw->model.SelectedId);
  if (!ch) {
    SpeedButton8->setEnabled(false);
    KillFunctionButton->setEnabled(false);
    return;
  }
  {
    // Blocked so that setting the button does not write TraceMode back through its toggled
    // handler.
    const QSignalBlocker block(SpeedButton2022);
    SpeedButton2022->setChecked(ch->TraceMode != 0);
  }
  std::string name;
  draw->model.NameOfId(ch->Id, name);
  StatusPanel[2]->setText(q(name));
  // Function settings and removal are offered only for a channel that has a function.
  SpeedButton8->setEnabled(ch->Func != nullptr);
  KillFunctionButton->setEnabled(SpeedButton8->isEnabled());
}

// --- Pages ---

void TForm1::SetPage(int index) { PageControl1->setCurrentIndex(index); }

void TForm1::pageChanging(int leaving) {
  if (leaving != 2 && Running) OscPage->OscInitBtnClick();  // its start handler stops what runs
  if (leaving == 2) OscPage->LeavingPage();
  // Leaving the recorder stops the playback timer.
  if (leaving == 1) Timer5.stop();
}

void TForm1::pageChanged(int entered) {
  if (entered != 2 && Running) OscPage->StopOscilloscope();
  if (entered == 2) OscPage->ActivateLivePage();
  // QPointer turns a destroyed window into null, which is skipped.
  for (const QPointer<QWidget>& window : RecorderToolWindows)
    if (window) window->setVisible(entered == 1);
  // The voltmeter pauses only on the recorder page and resumes on every other page.
  if (entered == 1)
    SuspendVoltmeter();
  else
    ResumeVoltmeter();
}

void TForm1::RegisterRecorderToolWindow(QWidget* window) {
  RecorderToolWindows.push_back(window);
  // A registered window is visible only while the recorder page is current.
  window->setVisible(PageControl1->currentIndex() == 1);
}

void TForm1::SuspendVoltmeter() {
  voltmeter.Suspend();
  VoltMetrTimerUSB.stop();
  DeviceCheck.ClearEmptyAnswers();
}

void TForm1::ResumeVoltmeter(bool resetDevice) {
  // When Resume refuses, neither the timer nor the instrument reset runs.
  if (!voltmeter.Resume(Capturing)) return;
  VoltMetrTimerUSB.start(500);
  if (resetDevice && DevicePresent) {
    TAT89DriverLoader instrument;  // forwards to the connected instrument
    ResetDevice(instrument, [] { QApplication::processEvents(); });
  }
}

// The temporary file lives in the program files folder; closeEvent removes it when the recording
// was not saved.
QString TForm1::TempFileName() const { return q(programFile("tempfile.tmp")); }

// --- Keyboard and wheel ---

void TForm1::stepTimeBox(int direction) {
  QComboBox* box = MySuperEdit1;
  // Steps through the list: "1 sec" is item 9, so +1 gives "2 sec"; a typed text not in the list,
  // or a step past either end, changes nothing.
  const int next = box->findText(box->currentText()) + direction;
  if (box->findText(box->currentText()) < 0 || next < 0 || next >= box->count()) return;
  box->setCurrentIndex(next);
  MySuperEdit1Change();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Widgets of other top-level windows, such as dialogs, get no shortcuts here.
  if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat releases are ignored so holding A or Z keeps its mode on.
    if (key->isAutoRepeat()) return false;
    // A and Z act while held: pressing turns the mode on below, releasing turns it off here.
    if (key->key() == Qt::Key_A && SpeedButton1->isChecked()) {
      SpeedButton1->setChecked(false);
      draw->TrackMVoltage = false;
      draw->update();
    } else if (key->key() == Qt::Key_Z && SpeedButton3->isChecked()) {
      SpeedButton3->setChecked(false);
      draw->setZoomMode(false);
    } else if (key->key() == Qt::Key_Backspace && draw->hasFocus()) {
      // Backspace in the recorder view steps back through the zoom history and is consumed.
      ZoomBack();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool keypad = key->modifiers() & Qt::KeypadModifier;
  // Keypad plus and minus step the time base of the recorder or the oscilloscope, whichever page
  // is current.
  if ((draw->hasFocus() || draw1->hasFocus()) && keypad && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
    if (PageControl1->currentIndex() == 1) stepTimeBox(key->key() == Qt::Key_Plus ? 1 : -1);
    if (PageControl1->currentIndex() == 2) OscPage->StepScreenLength(key->key() == Qt::Key_Plus ? 1 : -1);
    return true;
  }
  // With the recorder view focused this branch returns before the F-key shortcuts, so F1–F5 are
  // not handled here then.
  if (draw->hasFocus()) {
    if (key->key() == Qt::Key_A && SpeedButton1->isEnabled()) {
      SpeedButton1->setChecked(true);
      draw->TrackMVoltage = true;
    } else if (key->key() == Qt::Key_Z && SpeedButton3->isEnabled()) {
      SpeedButton3->setChecked(true);
      draw->setZoomMode(true);
    } else if (key->key() == Qt::Key_H) {
      ScrollBar1->setFocus();
    }
    // Only A, Z and H are consumed; any other key goes on to the focused view.
    return key->key() == Qt::Key_A || key->key() == Qt::Key_Z || key->key() == Qt::Key_H;
  }
  if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F4) {
    // F1 to F4 open pages 0 to 3; the settings page has no key.
    SetPage(key->key() - Qt::Key_F1);
    return true;
  }
  // F5 opens a channel set on the recorder page and starts or stops the live mode on the
  // oscilloscope page.
  if (key->key() == Qt::Key_F5 && PageControl1->currentIndex() == 1) {
    OpenChannelSetCommand();
    return true;
  }
  if (key->key() == Qt::Key_F5 && PageControl1->currentIndex() == 2) {
    if (OscPage->OscInitBtn->isEnabled()) OscPage->OscInitBtnClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Closing ---

void TForm1::closeEvent(QCloseEvent* event) {
  // Capture stops and the voltmeter pauses before any dialog can run.
  Capturing = false;
  SuspendVoltmeter();
  if (!RecordingSaved) {
    // Cancelling the save dialog still closes the window; the temporary file goes either way, and
    // a missing one only makes remove return false.
    if (userprompt::YesNo(this, "Текущий файл в самописце не сохранен, сохранить?")) N16Click();
    std::filesystem::remove(TempFileName().toStdString());
  }
  QSettings settings;
  // The settings are stored on every close, saved or not.
  storeSettings(settings);
  event->accept();
}
