/*
 * Builds the program's main window: a tab widget of five pages (channel table, recorder,
 * oscilloscope, motor tester, settings) around three drawing views, with menus, a status bar,
 * docked tool windows and the demonstration tour, all joined by callbacks that the pages call back
 * into. The constructor's build steps depend on one another, and the stored settings are applied
 * last so their colours reach views that already exist. Every tab change runs pageChanging for the
 * page left and then pageChanged for the page entered; these stop and start the live loops and the
 * voltmeter, and show or hide the recorder's tool windows. Opening, saving and closing share
 * SaveDialog1FileName, RecordingSaved and openedAFile_, and closing asks about unsaved names and
 * an unsaved recording before it stores the settings.
 */
#include "app/ui/mainUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "acquisition/device.h"
#include "acquisition/oscilloscope.h"
#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"
#include "app/appfiles.h"
#include "app/ui/aboutbox.h"
#include "app/ui/analysistools.h"
#include "app/ui/cfgform.h"
#include "app/ui/channelform.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/configmenu.h"
#include "app/ui/demothreads.h"
#include "app/ui/demotour.h"
#include "app/ui/nameeditform.h"
#include "app/ui/namelistform.h"
#include "app/ui/pictureexport.h"
#include "app/ui/savecfgform.h"
#include "app/ui/saveoptionsform.h"
#include "app/ui/settingspages.h"
#include "app/ui/statuspanel.h"
#include "common/filebytes.h"
#include "common/numbertext.h"
#include "common/ui/colorbutton.h"
#include "common/ui/controls.h"
#include "common/ui/filedialogs.h"
#include "common/ui/qtpaint.h"
#include "common/ui/userprompt.h"
#include "functions/ui/chFuncFRM.h"
#include "recording/cp1251.h"
#include "recording/recerror.h"
#include "recording/recwriter.h"
#include "view/ui/MarkerFrm.h"
#include "view/ui/MarkerOpFrm.h"
#include "view/ui/ZoomFrm.h"
#include "view/ui/oscdraw.h"

namespace {

// Short helper for the many std::string results shown in Qt widgets, converted through
// QString::fromStdString.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- Construction ---

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("TForm1");
  setWindowTitle(kProductName);

  // Three views: draw goes to the recorder, draw1 to the oscilloscope page and Draw2 to the motor
  // tester page, as the page constructors below show.
  draw = new ToscDrawWindow;
  draw->setObjectName("draw");
  draw1 = new ToscDrawWindow;
  draw1->setObjectName("draw1");
  Draw2 = new ToscDrawWindow;
  Draw2->setObjectName("Draw2");
  // Each view takes the current Palette here. RegAuto1AfterLoad and CB1AfterAccept assign it to
  // all three views again after any colour change.
  for (ToscDrawWindow* view : {draw, draw1, Draw2}) {
    view->model.Palette = Palette;
    // The views must be able to take keyboard focus, because eventFilter checks hasFocus on draw
    // and draw1 before it handles A, Z, H, Backspace and keypad plus or minus.
    view->setFocusPolicy(Qt::StrongFocus);
  }

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(buildChannelsPage(), "Каналы");
  // The recorder reports through callbacks: its status text goes to status panel 2, and zoom
  // windows open through drawzoom on the recorder's view.
  Recorder = new RecorderPage(draw);
  Recorder->setStatusText = [this](const QString& text) { StatusPanel[2]->setText(text); };
  Recorder->showMarkerWindow = [this] { markerForm->show(); };
  Recorder->openZoomWindow = [this](int64_t firstFrame, int32_t screenMs, int channel) {
    drawzoom(this, *draw, firstFrame, screenMs, channel);
  };
  // The settings page is built later, but the lambda reads Settings only when it is called, so it
  // sees the check box as it is at that moment.
  Recorder->zoomInWindow = [this] { return Settings->zoomWindowBox->isChecked(); };
  PageControl1->addTab(Recorder, "самописец");
  PageControl1->addTab(buildOscilloscopePage(), "Осциллограф");
  PageControl1->addTab(buildMotorTesterPage(), "Мотортестер");
  PageControl1->addTab(buildSettingsPage(), "Настройки");
  setCentralWidget(PageControl1);
  setDockNestingEnabled(true);  // tool windows dock left and at the bottom

  // Order matters. buildOptionWindows needs oscPage, and buildMenus needs the configs it creates.
  // hookMarkerCommands needs N20 and N23 from the menus and the marker windows.
  // buildFunctionWindow connects N18, and buildDemonstration hooks both live pages.
  buildOptionWindows();
  buildMenus();
  buildStatusBar();
  buildMarkerWindows();
  hookMarkerCommands();
  connectSettings();
  hookChannelForm();
  buildFunctionWindow();
  analysisTools = new AnalysisTools(*this);
  buildDemonstration();

  // Commands without their feature yet start disabled.
  SpeedButton21->setEnabled(false);
  // The channel table's setRecordCommandsEnabled hook enables BitBtn1 again once any channel is
  // enabled.
  BitBtn1->setEnabled(false);
  // The calibration item stays both hidden and disabled.
  N6->setVisible(false);
  N6->setEnabled(false);
  buildInstrumentSide();

  // currentChanged fires after the tab has moved, so currentPage_ still names the page being left.
  // pageChanging receives it before it is replaced, and pageChanged receives the new one.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    pageChanging(currentPage_);
    currentPage_ = Page(index);
    pageChanged(currentPage_);
  });
  // The demonstration label blinks between yellow and aqua every 500 ms for as long as the window
  // exists, pointing the user to the Help menu.
  connect(&DemoTimer, &QTimer::timeout, this, [this] {
    demoYellow_ = !demoYellow_;
    DemoLabel->setStyleSheet(demoYellow_ ? "color: yellow" : "color: aqua");
  });
  DemoTimer.setInterval(500);
  DemoLabel->setVisible(true);
  DemoTimer.start();
  // An application-wide filter sees the key events of every widget. eventFilter keeps only those
  // of widgets inside this window and passes the rest on.
  qApp->installEventFilter(this);

  QSettings settings;
  // The window place and the settings pages are restored first. RegAuto1AfterLoad then pushes the
  // restored colour buttons into the palette, the views, the panels and the measuring frames.
  restoreWindowPlace(settings);
  restoreSettings(settings);
  RegAuto1AfterLoad();
}

// The application-wide filter is removed here, so that events arriving while the child widgets are
// torn down no longer call eventFilter.
TForm1::~TForm1() {
  releaseInstrument();
  qApp->removeEventFilter(this);
  delete aboutBox_;  // a window of its own, without an owner
}

// The window's place from the last run, when it still fits the screen the
// window would be on (a screen may have gone, or become smaller); otherwise
// the whole available screen.
void TForm1::restoreWindowPlace(QSettings& settings) {
  // When the key is missing, the value converts to a null rectangle and isValid is false. Example:
  // a rectangle saved on a second screen that has since been unplugged has no screenAt, so the
  // primary screen is used; the rectangle then lies outside that screen's available area, and the
  // window takes the whole area instead.
  const QRect saved = settings.value("main/rect").toRect();
  const QScreen* screen = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the geometry is left as Qt chose it.
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  setGeometry(saved.isValid() && available.contains(saved) ? saved : available);
  // The maximized state is added after setGeometry, so the normal geometry stays at the restored
  // rectangle, and storeSettings later reads it back through normalGeometry.
  if (settings.value("main/maximized", false).toBool()) setWindowState(windowState() | Qt::WindowMaximized);
}

// The settings pages' values: restored at start, stored at exit.
void TForm1::restoreSettings(QSettings& settings) {
  Settings->restore(settings);
  motorPage->restoreSettings(settings);
}

void TForm1::storeSettings(QSettings& settings) const {
  // normalGeometry is stored rather than geometry, so a window that closes maximized still comes
  // back with a usable unmaximized size.
  settings.setValue("main/rect", normalGeometry());
  settings.setValue("main/maximized", isMaximized());
  Settings->store(settings);
  motorPage->storeSettings(settings);
}

void TForm1::buildMenus() {
  QMenu* file = menuBar()->addMenu("Файл");
  N2 = file->addAction("Открыть...", this, &TForm1::N2Click);
  N2->setObjectName("N2");
  N2->setShortcut(QKeySequence::Open);
  N16 = file->addAction("Сохранить как...", this, &TForm1::N16Click);
  N16->setObjectName("N16");
  // SaveAction and N16 are one action. It stays disabled until OpenRecording succeeds or
  // pageChanged enters the motor tester page.
  SaveAction = N16;
  SaveAction->setEnabled(false);
  SaveChCfgAction = file->addAction("Сохранить набор каналов...", this, &TForm1::SaveChCfgActionExecute);
  SaveChCfgAction->setObjectName("SaveChCfgAction");
  // Enabled by the channel table's setSaveChCfgEnabled hook, by OpenRecording, and in
  // openFromCommand whenever the table has an enabled channel.
  SaveChCfgAction->setEnabled(false);
  OpenChCfgAction = file->addAction("Открыть набор каналов...", this, &TForm1::OpenChCfgActionExecute);
  OpenChCfgAction->setObjectName("OpenChCfgAction");
  SaveImageAction = file->addAction("Сохранить изображение окна...", this, &TForm1::SaveImageActionExecute);
  SaveImageAction->setObjectName("SaveImageAction");
  file->addSeparator();
  // Exit goes through close, so the questions in closeEvent apply to it as well.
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
  // Every tool action gets its object name and starts disabled. N13 is enabled just below, N20 and
  // N23 in hookMarkerCommands, and N18 when OpenRecording opens a recording.
  const std::pair<QAction*, const char*> toolNames[] = {{N13, "N13"}, {N18, "N18"},     {N20, "N20"}, {N23, "N23"},
                                                        {N25, "N25"}, {UART1, "UART1"}, {N6, "N6"}};
  for (auto [action, name] : toolNames) {
    action->setObjectName(name);
    action->setEnabled(false);
  }
  N13->setEnabled(true);
  connect(N13, &QAction::triggered, this, [this] { channelForm->showForView(draw); });

  // The configuration menu of the oscilloscope page, also in the menu bar.
  menuBar()->addMenu(configs->AdvPopupMenu1);

  QMenu* help = menuBar()->addMenu("Справка");
  // The guided demonstration, from the start or from one of its sections
  // (the item's tag).
  QMenu* demo = help->addMenu("Демонстрация");
  N12 = demo->addAction("С начала");
  // demoSections is indexed by tag minus one: tag 1 is the recorder, tag 2 the oscilloscope and
  // tag 3 the motor tester. N12 carries tag 0, which starts the tour from the beginning.
  const std::pair<const char*, const char*> demoSections[] = {
      {"DemoRecorderItem", "Самописец"}, {"DemoOscilloscopeItem", "Осциллограф"}, {"DemoMotorItem", "Мотортестер"}};
  N12->setObjectName("N12");
  N12->setData(0);
  for (int tag = 1; tag <= 3; ++tag) {
    QAction* item = demo->addAction(demoSections[tag - 1].second);
    item->setObjectName(demoSections[tag - 1].first);
    item->setData(tag);
  }
  // Every item in the demonstration submenu, N12 included, passes its own data tag to N12Click
  // when triggered.
  for (QAction* item : demo->actions())
    connect(item, &QAction::triggered, this, [this, item] { Demo->N12Click(item->data().toInt()); });
  // aboutBox creates a box when none was handed over, so this item always has one to show.
  N4 = help->addAction("О программе...", this, [this] { aboutBox()->showModal(); });
  N4->setObjectName("N4");
}

// While the tour runs, the live pages' start buttons wake its workers
// instead of starting loops of their own.
void TForm1::buildDemonstration() {
  Demo = new DemoTour(*this);
  // Returning false tells the page that no tour runs and that it should start its own loop.
  // Returning true means the tour took the click; when the worker has already ended, nothing is
  // resumed.
  oscPage->resumeDemo = [this] {
    if (!Demo->active()) return false;
    if (DemoWorker* worker = Demo->oscilloscopeWorker()) worker->Resume();
    return true;
  };
  motorPage->resumeDemo = [this] {
    if (!Demo->active()) return false;
    if (DemoWorker* worker = Demo->motorWorker()) worker->Resume();
    return true;
  };
}

QWidget* TForm1::buildChannelsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  channelTable = new ChannelTableWidget;
  myGrid1 = channelTable->myGrid1;
  channelTable->setPaletteSource([this](int line) { return Palette[size_t(std::clamp(line, 1, 8))]; });
  channelTable->setRecorderModel(&draw->model);
  // The lambda reads BitBtn1 and SpeedButton20 only when it runs; both buttons are created further
  // down in this method.
  channelTable->table().setRecordCommandsEnabled = [this](bool anyEnabled) {
    BitBtn1->setEnabled(anyEnabled);
    SpeedButton20->setEnabled(anyEnabled);
  };
  channelTable->table().setSaveChCfgEnabled = [this](bool enabled) { SaveChCfgAction->setEnabled(enabled); };
  // The names list is built on top of the name editor. The channel table and the channel form both
  // open this same list through chooseName.
  nameEditForm = new TNameEditForm(this);
  namelistfrom = new TNamelistfrom(nameEditForm, this);
  channelTable->table().showNamesList = [this] { return chooseName(*namelistfrom); };
  layout->addWidget(channelTable, 1);
  layout->addWidget(buildVoltmeterStrip());
  auto* commands = new QHBoxLayout;
  BitBtn1 = makeTextButton("BitBtn1", "Запись", "Записать новую запись с прибора");
  SpeedButton20 = makeTextButton("SpeedButton20", "Запись в память", "Запись с прибора в память");
  SpeedButton21 = makeTextButton("SpeedButton21", "Стоп", "Остановить запись");
  for (QToolButton* b : {BitBtn1, SpeedButton20, SpeedButton21}) {
    b->setEnabled(false);
    commands->addWidget(b);
  }
  commands->addStretch(1);
  // DemoTimer recolours this label, which points to the Help menu.
  DemoLabel = new QLabel("Демонстрация: меню «Справка»");
  DemoLabel->setObjectName("DemoLabel");
  commands->addWidget(DemoLabel);
  layout->addLayout(commands);
  return page;
}

// What both live pages take from the main window: the channel table, the
// shared Running flag, the status bar, the voltmeter and the settings
// page's reading values.
template <typename LivePage>
void TForm1::connectLiveHooks(LivePage& page) {
  // Both pages point at the same Running flag. This window reads that flag too, in pageChanging,
  // in pageChanged and in draw1's double click, so all of them see one state.
  page.channelTable = &channelTable->table();
  page.ReplayFolder = QString::fromStdString(demoFolder());
  page.Running = &Running;
  page.setStatusText = [this](const QString& text) { StatusPanel[2]->setText(text); };
  page.SuspendVoltmeter = [this] { suspendVoltmeter(); };
  page.ResumeVoltmeter = [this] { resumeVoltmeter(); };
  // These callbacks read the settings widgets each time they are called, so a page always gets the
  // current buffer size, delay and offset.
  page.BufferSizeText = [this] { return USBBufferSize->text(); };
  page.DelayText = [this] { return USBDelayEdit->text(); };
  // std::nullopt means that no offset applies; the edit's text is passed only while ChOffset is
  // checked.
  page.offsetText = [this]() -> std::optional<QString> {
    if (!ChOffset->isChecked()) return std::nullopt;
    return OfstEdit->text();
  };
}

QWidget* TForm1::buildOscilloscopePage() {
  // One buffer of kLiveBufferBytes zeroed bytes, whose data pointer and size both live pages keep.
  // It must keep its size afterwards, because resizing the vector could move the storage the pages
  // point into. The motor tester page is built after this, so the buffer is already sized for it.
  LiveBuffer.assign(size_t(kLiveBufferBytes), 0);
  oscPage = new OscilloscopePage(draw1, LiveBuffer.data(), int64_t(LiveBuffer.size()));
  connectLiveHooks(*oscPage);
  // ComboBox1 is assigned only in buildSettingsPage, and the lambda reads it at call time.
  oscPage->rateIndex = [this] { return ComboBox1->currentIndex(); };
  oscPage->Capturing = [this] { return Capturing; };
  return oscPage;
}

QWidget* TForm1::buildMotorTesterPage() {
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName("TabSheet4");
  auto* layout = new QVBoxLayout(TabSheet4);
  layout->setContentsMargins(0, 0, 0, 0);
  motorPage = new MotorTesterPage(Draw2, LiveBuffer.data(), int64_t(LiveBuffer.size()));
  connectLiveHooks(*motorPage);
  // The motor tester selects the first sampling rate entry of the settings page when it needs full
  // rate.
  motorPage->selectFullRate = [this] { ComboBox1->setCurrentIndex(0); };
  layout->addWidget(motorPage);
  return TabSheet4;
}

QWidget* TForm1::buildSettingsPage() {
  Settings = new SettingsPages;
  // The main window keeps direct pointers to the settings widgets that the live hooks and the key
  // handler read.
  ComboBox1 = Settings->ComboBox1;
  USBBufferSize = Settings->USBBufferSize;
  USBDelayEdit = Settings->USBDelayEdit;
  ChOffset = Settings->ChOffset;
  OfstEdit = Settings->OfstEdit;
  // The motor tester's own settings group is placed on the settings page's TabSheet9, which needs
  // motorPage to exist already.
  Settings->addForeignGroup(Settings->TabSheet9, motorPage->settingsGroup);
  return Settings;
}

void TForm1::buildOptionWindows() {
  channelForm = new TChannelForm(this);
  saveOptionsForm = new TSaveOptionsForm(this);
  saveSFGForm = new TSaveSFGForm(this);
  cfgForm = new TCFGForm(this);
  // The configuration menu works on the oscilloscope page and the recorder view.
  // onOscilloscopePage tells it, at call time, whether that page is the current one.
  configs = new ConfigMenu(oscPage, draw, saveSFGForm, cfgForm, this);
  configs->onOscilloscopePage = [this] { return currentPage() == Page::Oscilloscope; };
}

// --- Settings and appearance ---

void TForm1::connectSettings() {
  // Each line colour button reports itself as the sender, so CB1AfterAccept knows which palette
  // slot it changes.
  for (ColorButton* line : Settings->CB)
    connect(line, &ColorButton::afterAccept, this, [this, line] { CB1AfterAccept(line); });
  for (ColorButton* b : {Settings->BackColor, Settings->ColorButton971, Settings->ColorButton972})
    connect(b, &ColorButton::afterAccept, this, &TForm1::BackColorAfterAccept);
  for (ColorButton* b : {Settings->M1ColorButton, Settings->M2ColorButton})
    connect(b, &ColorButton::afterAccept, this, &TForm1::M1ColorButtonAfterAccept);
  for (ColorButton* b : {Settings->PanelColorButton, Settings->PanelTextColorButton})
    connect(b, &ColorButton::afterAccept, this, &TForm1::PanelColorButtonClick);
  for (ColorButton* b : {Settings->RColor, Settings->RFColor, Settings->RTextColor, Settings->RTickColor,
                         Settings->EXColor, Settings->InputColor})
    connect(b, &ColorButton::afterAccept, this, &TForm1::frameLookChanged);
  // The header height spin box changes the frame look as well, so it is routed to the same handler
  // as the frame colour buttons.
  connect(Settings->RzSpinEdit1, &QSpinBox::valueChanged, this, &TForm1::frameLookChanged);
}

void TForm1::RegAuto1AfterLoad() {
  // Palette slots 1..8 come from CB[0]..CB[7]. Slot 0 is not touched here.
  for (int line = 1; line <= 8; ++line) Palette[size_t(line)] = Settings->CB[size_t(line - 1)]->color();
  for (ToscDrawWindow* view : {draw, draw1, Draw2}) view->model.Palette = Palette;
  BackColorAfterAccept();
  M1ColorButtonAfterAccept();
  PanelColorButtonClick();
  frameLookChanged();
}

// The measuring frames' colours and header height. The tick colour gives
// way to the colour of the marks after a boundary, which the header's
// ticks share.
void TForm1::frameLookChanged() {
  RamkaColors colors;
  colors.RColor = Settings->RColor->color();
  colors.RFColor = Settings->RFColor->color();
  colors.RTextColor = Settings->RTextColor->color();
  colors.EXColor = Settings->EXColor->color();
  colors.InputColor = Settings->InputColor->color();
  // The recorder receives the frame colours and the header height together in one call.
  Recorder->setFrameLook(colors, Settings->RzSpinEdit1->value());
}

// New channels of the line take the colour; channels that exist keep theirs.
void TForm1::CB1AfterAccept(ColorButton* sender) {
  const int line = sender->property("tag").toInt() + 1;
  Palette[size_t(std::clamp(line, 1, 8))] = sender->color();
  for (ToscDrawWindow* view : {draw, draw1, Draw2}) view->model.Palette = Palette;
  // The channel grid is repainted so its colour cells show the new colour at once.
  myGrid1->viewport()->update();
}

void TForm1::BackColorAfterAccept() {
  // Only the recorder and motor tester views take these colours. The motor tester view takes the
  // same background, axis label colour and second text colour.
  draw->backgroundColor = Settings->BackColor->color();
  draw->axisLabelColor = Settings->ColorButton971->color();
  draw->secondTextColor = Settings->ColorButton972->color();
  draw->redraw();
  draw->update();
  Draw2->secondTextColor = draw->secondTextColor;
  Draw2->backgroundColor = Settings->BackColor->color();
  Draw2->axisLabelColor = Settings->ColorButton971->color();
  Draw2->redraw();
  Draw2->update();
}

void TForm1::M1ColorButtonAfterAccept() {
  // Both marker colours go to the recorder and motor tester views together.
  for (ToscDrawWindow* view : {draw, Draw2}) {
    view->setM1color(Settings->M1ColorButton->color());
    view->setM2color(Settings->M2ColorButton->color());
    view->update();
  }
}

// The toolbar panels of the pages and the captions on them.
void TForm1::PanelColorButtonClick() {
  // Panels are found by object name, and a name that no widget has is skipped. autoFillBackground
  // is needed for the Window colour to be painted at all.
  const QColor panel = toQColor(Settings->PanelColorButton->color());
  const QColor text = toQColor(Settings->PanelTextColorButton->color());
  for (const char* name : {"Panel2", "Panel12", "Panel9"})
    if (auto* w = findChild<QWidget*>(name)) {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, panel);
      w->setPalette(p);
      w->setAutoFillBackground(true);
    }
  // Both text roles are set, so the colour shows whether the named widget draws its text as a
  // label or as a button.
  for (const char* name : {"Label19", "Label31", "OSCFromFile"})
    if (auto* w = findChild<QWidget*>(name)) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, text);
      p.setColor(QPalette::ButtonText, text);
      w->setPalette(p);
    }
}

// --- The channel options window ---

void TForm1::hookChannelForm() {
  channelForm->showNamesList = [this] { return chooseName(*namelistfrom); };
  channelForm->setTableName = [this](int line, const std::string& name) { channelTable->table().setName(line, name); };
  // A changed filter width matters only for the oscilloscope view, whose page then recomputes
  // through ScrollBar6Change.
  channelForm->onFilterWidthChanged = [this] {
    if (channelForm->view() == draw1) oscPage->ScrollBar6Change();
  };
  // A double click on the recorder view opens channel options only while a recording is shown and
  // the view is not in add-marker mode.
  draw->OnDblClick = [this] {
    if (draw->model.showingFile() && !draw->AddMarkerMode()) channelForm->showForView(draw);
  };
  // On the oscilloscope view, a double click opens channel options only while the live loop runs.
  draw1->OnDblClick = [this] {
    if (Running) channelForm->showForView(draw1);
  };
  draw1->onsetselected.connect([this] {
    if (channelForm->isVisible()) channelForm->showForView(draw1);
  });
  // An axis dragged in a view: the window shows that view's channel.
  for (ToscDrawWindow* view : {draw, draw1})
    view->onUpdateAxis.connect([this, view] {
      // Nothing happens while the window is hidden. When it is visible, it switches to the view
      // whose axis moved, or only refreshes its limits when it already shows that view.
      if (!channelForm->isVisible()) return;
      if (channelForm->view() != view)
        channelForm->showForView(view);
      else
        channelForm->refreshLimits();
    });
}

void TForm1::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  // Slots 0, 2 and 3 are labels, and slot 1 is the glyph panel. Slot 2 stretches and carries the
  // status text that the pages send.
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

void TForm1::buildMarkerWindows() {
  markerOptionForm = new TMarkerOptionForm(this);
  markerForm = new TMarkerForm(draw, markerOptionForm, this);
  dockToolWindow(markerForm, false);
  dockToolWindow(markerOptionForm, false);
  markerForm->hide();
  markerOptionForm->hide();
  // Markers added to or deleted from the recorder's model are mirrored in the marker list.
  draw->model.onaddmarker = [this](TMarkerInfo& marker) { markerForm->addMarker(marker); };
  draw->model.ondeletemarker = [this](TMarkerInfo& marker) { markerForm->removeMarker(marker); };
  markerOptionForm->onApplied = [this] {
    draw->update();
    markerForm->refresh();
  };
  markerForm->showOptions = [this] { markerOptionForm->show(); };
  markerForm->onShownChanged = [this](QWidget* window, bool shown) {
    keepWithRecorderPage(window, shown);
    // The blocker keeps the check change from emitting signals back into the window while N20
    // follows the list's visibility.
    const QSignalBlocker block(N20);
    N20->setChecked(shown);
  };
}

void TForm1::keepWithRecorderPage(QWidget* window, bool shown) {
  // A window is listed only once while it is shown and is dropped when it is hidden. pageChanged
  // shows the listed windows on the recorder page and hides them on every other page.
  if (shown && std::find(RecorderToolWindows.begin(), RecorderToolWindows.end(), window) == RecorderToolWindows.end())
    RecorderToolWindows.push_back(window);
  if (!shown)
    RecorderToolWindows.erase(std::remove(RecorderToolWindows.begin(), RecorderToolWindows.end(), window),
                              RecorderToolWindows.end());
}

void TForm1::buildFunctionWindow() {
  // The function window works on the recorder's functions and on the shared FunctionList, and
  // reports back through the callbacks below.
  chFuctionForm = new TChFuctionForm(&Recorder->functions, &FunctionList, this);
  dockToolWindow(chFuctionForm, false);
  chFuctionForm->hide();
  chFuctionForm->onsetselected = [this] { Recorder->showSelection(); };
  chFuctionForm->autoSizeChannels = [this] { Recorder->autoSize(); };
  chFuctionForm->showMessage = [this](const QString& text) { message(text); };
  chFuctionForm->onShownChanged = [this](QWidget* window, bool shown) { keepWithRecorderPage(window, shown); };
  Recorder->chFuctionForm = chFuctionForm;
  connect(N18, &QAction::triggered, Recorder, &RecorderPage::openFunctionWindow);
}

void TForm1::hookMarkerCommands() {
  for (QToolButton* b : {Recorder->SpeedButton1, Recorder->SpeedButton3, Recorder->SpeedButton6,
                         Recorder->SpeedButton17, Recorder->SCMarkerBtn})
    b->setEnabled(true);
  N20->setEnabled(true);
  N23->setEnabled(true);
  // N20 is checkable; its check state shows or hides the marker list.
  connect(N20, &QAction::triggered, this, [this](bool checked) { markerForm->setVisible(checked); });
  connect(N23, &QAction::triggered, this, [this] { markerOptionForm->show(); });
}

void TForm1::dockToolWindow(QDockWidget* window, bool bottom) {
  window->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::BottomDockWidgetArea);
  addDockWidget(bottom ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea, window);
  // Docking, undocking or moving a tool window changes the size of the recorder view, so its
  // channels are fitted again each time.
  auto refit = [this] {
    draw->autoSizeChannels();
    draw->autoSizeChannels();  // the second pass sees the final size of the view
  };
  connect(window, &QDockWidget::dockLocationChanged, this, refit);
  connect(window, &QDockWidget::topLevelChanged, this, refit);
}

// --- Channel sets ---

void TForm1::OpenChCfgActionExecute() {
  const QString path = chooseFileToOpen(this, "Открыть набор каналов", QString(), FileFilter::ChannelSets);
  if (!path.isEmpty()) readChannelSet(path);
}

// A separate view reads the header; its read event reports each line.
void TForm1::readChannelSet(const QString& path) {
  // A scratch model reads only the header, so the recorder's view stays untouched. A read error
  // shows the reason and leaves the channel table as it was.
  std::vector<ChannelSetLine> lines;
  OscModel scratch;
  scratch.onreadfile = [&lines](uint8_t line, const std::string& name, uint8_t range, const std::string& comment,
                                int32_t type) {
    lines.push_back({line, name, range, comment, type});
  };
  try {
    scratch.readRecording(path.toStdString(), kHeaderOnly);
  } catch (const std::exception& e) {
    message(path + ":\n" + QString::fromUtf8(e.what()));
    return;
  }
  channelTable->table().takeChannelSet(lines);
}

void TForm1::SaveChCfgActionExecute() {
  const QString path =
      chooseFileToSave(this, "Сохранить набор каналов", saveDialogStart(), FileFilter::ChannelSets, "osc");
  if (path.isEmpty()) return;
  SaveDialog1FileName = path;
  writeChannelSet(path);
}

bool TForm1::writeChannelSet(const QString& path) {
  const std::vector<ChannelDescriptor> set = channelSetOf(channelTable->table());
  // Nothing is written, so a file of that name keeps what it held.
  if (set.empty()) {
    message("Не выбрано ни одной входной линии!");
    return false;
  }
  try {
    // The set is written as a header with kChannelSetSamplesPerBlock. A write error shows the path
    // with the reason and reports false.
    writeChannelSetFile(path.toStdString(), set, kChannelSetSamplesPerBlock);
  } catch (const std::exception& e) {
    message(path + ":\n" + QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

// Where SaveDialog1 starts: the name used last, else the folder recordings
// were last opened from.
QString TForm1::saveDialogStart() const {
  // Example: after saving as /data/a.osc, the next dialog starts at that name. Otherwise the last
  // opened folder with a trailing slash is used, so the dialog opens inside it, or the home folder
  // when no recording was ever opened.
  if (!SaveDialog1FileName.isEmpty()) return SaveDialog1FileName;
  return QSettings().value("main/lastFolder", QDir::homePath()).toString() + "/";
}

// --- Pictures ---

void TForm1::SaveImageActionExecute() {
  const QString path = choosePictureToSave(this, QFileInfo(saveDialogStart()).absolutePath());
  if (path.isEmpty()) return;
  // savePicture returns an empty string on success and the failure text otherwise.
  const QString failure = savePicture(windowPicture(this, kProductAddress), path);
  if (!failure.isEmpty()) message(path + ":\n" + failure);
}

void TForm1::message(const QString& text) { userprompt::message(this, text); }

// --- Opening ---

void TForm1::N2Click() {
  QSettings settings;
  // On the first run the dialog starts in the demonstration folder. The folder is remembered only
  // when a file is actually chosen.
  const QString folder = settings.value("main/lastFolder", q(demoFolder())).toString();
  const QString path = chooseFileToOpen(this, "Открыть запись", folder, FileFilter::Recordings);
  if (path.isEmpty()) return;
  settings.setValue("main/lastFolder", QFileInfo(path).absolutePath());
  openFromCommand(path);
}

void TForm1::openFromCommand(const QString& path) {
  // The zoom history and the analysis tools are reset before anything is read, so nothing from the
  // previous recording is carried over.
  Recorder->zoomHistory.clear();
  analysisTools->beforeOpening();
  OpenRecording(path, false);
  // Whatever OpenRecording did, the channel set command ends up enabled only when the channel
  // table has an enabled channel.
  SaveChCfgAction->setEnabled(false);
  if (channelForm->isVisible()) channelForm->showForView(draw);
  if (channelTable->table().anyEnabled()) SaveChCfgAction->setEnabled(true);
  // openedAFile_ is reset at the start of OpenRecording, so the length is shown only after a
  // recording that opened completely, and never for a channel set file.
  if (!IsChannelSetFile(path.toStdString()) && openedAFile_)
    StatusPanel[3]->setText(q(lengthPanelText(draw->model.recordingDuration())));
}

void TForm1::OpenRecording(const QString& path, bool inMemory) {
  // step records how far opening got. Example: if applyScreenText throws, the message reports 3,
  // and a failure inside readRecording reports 1.
  int step = 1;
  openedAFile_ = false;
  try {
    // A recording in memory is never checked as a channel set file; only a file opened from disk
    // can be one.
    if (!inMemory && IsChannelSetFile(path.toStdString())) {
      readChannelSet(path);  // into the channel table; the recorder stays as it is
      return;
    }
    Recorder->enableFileCommands();
    N18->setEnabled(true);
    Recorder->releaseModes();
    draw->readRecording(path.toStdString(), kShowRecording, 0);
    step = 2;
    Recorder->takeHandTool();
    Recorder->showSelection();  // the new recording's channel, not the last one's
    StatusPanel[0]->setText(q(frequencyPanelText(draw->freq(), draw->freqDiv())));
    Recorder->ScrollBar1->setValue(0);
    step = 3;
    Recorder->applyScreenText("1 sec");
    step = 4;
    Recorder->applyTickText("100");
    step = 5;
    Recorder->UpdateScrollBars();
    step = 6;
    setPage(Page::Recorder);
    step = 7;
    setWindowTitle(q(mainCaption(path.toStdString())));
    analysisTools->recordingOpened();
    SaveAction->setEnabled(true);
    SaveChCfgAction->setEnabled(true);
    // The statistics grid below the view took its new height above; the
    // view gets its final size only when the layout runs, so run it before
    // fitting the bands to the view.
    if (Recorder->layout()) Recorder->layout()->activate();
    Recorder->autoSize();
    Recorder->UpdateScrollBars();
    // Set only as the last step, so any exception above leaves it false.
    openedAFile_ = true;
  } catch (const std::exception& e) {
    // The step says how far the opening got; the reader's reason says why.
    message(QString("Ошибка открытия файла %1\n%2").arg(step).arg(QString::fromUtf8(e.what())));
  }
}

void TForm1::N16Click() {
  // The same save command writes text results on the motor tester page and the recording on every
  // other page.
  if (currentPage() == Page::MotorTester)
    saveMotorTesterText();
  else
    saveRecordingCommand();
}

void TForm1::saveRecordingCommand() {
  // The options window is told whether the marker list has a selected range, which the marker
  // option depends on.
  saveOptionsForm->prepare(markerForm->selectedRange().has_value());
  // When the previous name is not offered, the dialog starts in the last opened folder instead.
  if (!Settings->offerPreviousFileName()) SaveDialog1FileName.clear();
  if (saveOptionsForm->exec() != QDialog::Accepted) return;
  const SaveOptions options = saveOptionsForm->options();
  const SaveDialogChoice choice = saveDialogChoiceOf(options);
  const QString path = chooseFileToSave(this, "Сохранить", saveDialogStart(), FileFilter(choice.filterIndex),
                                        QString::fromStdString(choice.extension));
  if (path.isEmpty()) return;
  SaveDialog1FileName = path;
  // A configuration-only save writes the channel set under the chosen name and counts as saved
  // only when that write succeeds.
  if (options.ConfigOnly) {
    if (writeChannelSet(path)) RecordingSaved = true;
    return;
  }
  // The stretch between the two markers selected in the marker list.
  uint64_t first = 0, second = 0;
  // Both bounds stay 0 when the marker option is off or no range is selected.
  if (options.Marker)
    if (const auto range = markerForm->selectedRange()) first = range->first, second = range->second;
  try {
    // Text is written only when the option is chosen and also enabled; otherwise the recording is
    // written in its own format.
    draw->model.writeRecording(path.toStdString(), options.AsTextFile && options.asTextFileEnabled, first, second,
                               options.Filter);
    RecordingSaved = true;
  } catch (const std::exception& e) {
    message(QString::fromUtf8(e.what()));
  }
}

// The motor tester's results as text, under the chosen name with ".txt".
void TForm1::saveMotorTesterText() {
  const QString chosen =
      chooseFileToSave(this, "Сохранить результаты мотортестера", saveDialogStart(), FileFilter::Text, "txt");
  if (chosen.isEmpty()) return;
  SaveDialog1FileName = chosen;
  // The chosen name is given ".txt", and the report is converted from UTF-8 to cp1251 before it is
  // written.
  const std::string path = withExtension(chosen.toStdString(), ".txt");
  const std::string failure = writeFileSafely(path, cp1251::fromUtf8(motorTesterReport(motorPage->texts())));
  // writeFileSafely returns an empty string on success; anything else is shown with the path.
  if (!failure.empty()) message(QString::fromStdString(path + ":\n" + failure));
}

// --- The about box ---

void TForm1::setAboutBox(TAboutBox* box) {
  // Handing over the box already held does nothing, which keeps it from being deleted while in
  // use. A different box replaces the old one, which is deleted, and this window owns the new one.
  if (box == aboutBox_) return;
  delete aboutBox_;
  aboutBox_ = box;
}

TAboutBox* TForm1::aboutBox() {
  if (!aboutBox_) aboutBox_ = new TAboutBox;
  return aboutBox_;
}

// --- Pages ---

void TForm1::setPage(Page page) { PageControl1->setCurrentIndex(int(page)); }

// Page values follow the tab indices in the order the constructor adds the tabs.
Page TForm1::currentPage() const { return Page(PageControl1->currentIndex()); }

void TForm1::pageChanging(Page leaving) {
  if (leaving == Page::MotorTester) motorPage->leavingPage();                // stops a running tester
  if (leaving != Page::Oscilloscope && Running) oscPage->OscInitBtnClick();  // its start handler stops what runs
  if (leaving == Page::Oscilloscope) oscPage->leavingPage();
  if (leaving == Page::Recorder) Recorder->stopPlayback();
  // The analysis tools hear about the change after the pages have stopped what they run.
  analysisTools->pageChanging(leaving);
}

void TForm1::pageChanged(Page entered) {
  analysisTools->pageChanged(entered);
  // A live oscilloscope that is still Running is stopped whenever another page is entered.
  if (entered != Page::Oscilloscope && Running) oscPage->StopOscilloscope();
  if (entered == Page::Oscilloscope) oscPage->ActivateLivePage();
  if (entered != Page::Oscilloscope && entered != Page::MotorTester) channelForm->hide();
  if (entered == Page::MotorTester) motorPage->activatePage();
  // On the motor tester page the save command writes the tester's results,
  // which exist (if only as "count=-1") without a recording.
  SaveAction->setEnabled(entered == Page::MotorTester || draw->model.showingFile());
  // The guarded pointers skip tool windows that have been deleted since they were listed.
  for (const QPointer<QWidget>& window : RecorderToolWindows)
    if (window) window->setVisible(entered == Page::Recorder);
  // The voltmeter pauses on the recorder page and runs on every other page.
  if (entered == Page::Recorder)
    suspendVoltmeter();
  else
    resumeVoltmeter();
}

void TForm1::registerRecorderToolWindow(QWidget* window) {
  // Unlike keepWithRecorderPage, no duplicate check is made here. The window is shown at once only
  // if the recorder page is current.
  RecorderToolWindows.push_back(window);
  window->setVisible(currentPage() == Page::Recorder);
}

// Pausing also stops the 500 ms polling timer and clears the device check's count of empty
// answers.
void TForm1::suspendVoltmeter() {
  voltmeter.suspend();
  VoltMetrTimerUSB.stop();
  deviceCheck.clearEmptyAnswers();
}

void TForm1::resumeVoltmeter(bool resetDevice) {
  // voltmeter.resume decides, given Capturing, whether to run; when it declines, the timer stays
  // stopped and no reset takes place.
  if (!voltmeter.resume(Capturing)) return;
  VoltMetrTimerUSB.start(500);
  if (resetDevice && DevicePresent) {
    TAT89DriverLoader instrument;  // forwards to the connected instrument
    ResetDevice(instrument, [] { QApplication::processEvents(); });
  }
}

// The capture's temporary file in the program's own folder; closeEvent deletes it when the
// recording was not saved at close time.
QString TForm1::TempFileName() const { return q(programFile("tempfile.tmp")); }

// --- Keyboard and wheel ---

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only widgets inside this window are handled. A dialog or a floating dock window is a window of
  // its own, so its events pass on untouched.
  if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat releases are ignored, so holding A or Z keeps its hold until the key is really
    // released.
    if (key->isAutoRepeat()) return false;
    if (key->key() == Qt::Key_A && amplitudeKeyHeld_) {
      amplitudeKeyHeld_ = false;
      Recorder->holdAmplitudeTracking(false);
    } else if (key->key() == Qt::Key_Z && zoomKeyHeld_) {
      zoomKeyHeld_ = false;
      Recorder->holdZoom(false);
    } else if (key->key() == Qt::Key_Backspace && draw->hasFocus()) {
      Recorder->zoomBack();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool keypad = key->modifiers() & Qt::KeypadModifier;
  // Keypad plus or minus in either view changes the screen length of the current page: plus by one
  // step up, minus by one step down.
  if ((draw->hasFocus() || draw1->hasFocus()) && keypad &&
      (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
    const int direction = key->key() == Qt::Key_Plus ? 1 : -1;
    if (currentPage() == Page::Recorder) Recorder->stepScreenLength(direction);
    if (currentPage() == Page::Oscilloscope) oscPage->stepScreenLength(direction);
    return true;
  }
  if (draw->hasFocus()) {
    if (key->key() == Qt::Key_A && Recorder->SpeedButton1->isEnabled()) {
      amplitudeKeyHeld_ = true;
      Recorder->holdAmplitudeTracking(true);
    } else if (key->key() == Qt::Key_Z && Recorder->SpeedButton3->isEnabled()) {
      zoomKeyHeld_ = true;
      Recorder->holdZoom(true);
    } else if (key->key() == Qt::Key_H) {
      Recorder->ScrollBar1->setFocus();
    }
    // A, Z and H are consumed even when their button is disabled. Every other key goes to the view
    // unfiltered, so the F-keys below act only while the recorder view lacks focus.
    return key->key() == Qt::Key_A || key->key() == Qt::Key_Z || key->key() == Qt::Key_H;
  }
  if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F4) {
    // F1 to F4 select tab indices 0 to 3: channels, recorder, oscilloscope and motor tester. The
    // settings page has no key.
    setPage(Page(key->key() - Qt::Key_F1));
    return true;
  }
  if (key->key() == Qt::Key_F5 && currentPage() == Page::Recorder) {
    OpenChCfgActionExecute();
    return true;
  }
  if (key->key() == Qt::Key_F5 && currentPage() == Page::Oscilloscope) {
    // F5 is consumed on this page even while the start button is disabled.
    if (oscPage->OscInitBtn->isEnabled()) oscPage->OscInitBtnClick();
    return true;
  }
  if (key->key() == Qt::Key_F5 && currentPage() == Page::MotorTester) {
    if (motorPage->MotorTestStart->isEnabled()) motorPage->MotorTestStartClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Closing ---

void TForm1::closeEvent(QCloseEvent* event) {
  // The tour runs inside this window's handlers: it ends and puts the
  // program back first; the next close request closes.
  if (Demo->active()) {
    Demo->Cancel();
    event->ignore();
    return;
  }
  // Unsaved names come first: Отмена there keeps the program open, before
  // anything is stopped.
  if (!namelistfrom->closeQuery()) {
    event->ignore();
    return;
  }
  // Capture stops and the voltmeter pauses before any question. Every path that keeps the window
  // open must resume the voltmeter.
  Capturing = false;
  suspendVoltmeter();
  if (!RecordingSaved) {
    if (userprompt::yesNo(this, "Текущий файл в самописце не сохранен, сохранить?")) {
      // The last name is forgotten, so the save dialog starts in the last opened folder.
      SaveDialog1FileName.clear();
      saveRecordingCommand();  // the recording, whichever page is shown
      // A save cancelled or failed keeps the program open: the capture file
      // may hold the only copy of the recording.
      if (!RecordingSaved) {
        resumeVoltmeter();
        event->ignore();
        return;
      }
    }
    // Reached after answering No or after a successful save; either way the capture's temporary
    // file is deleted.
    std::filesystem::remove(TempFileName().toStdString());
  }
  QSettings settings;
  // The settings are stored only on a close that is accepted; every ignored close above returns
  // before this point.
  storeSettings(settings);
  event->accept();
}
