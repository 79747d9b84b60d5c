// TForm1, the main window: the pages (channel table, recorder, oscilloscope,
// motor tester, settings), the three views, the status bar, the timers, the
// menus and the recorder toolbar. It wires controls to the views and to the
// rules of recorderrules.h; the features live in their own rooms.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

#include "acquisition/samplesource.h"
#include "app/recorderpage.h"
#include "app/recorderrules.h"
#include "functions/functionlist.h"
#include "recording/channels.h"
#include "view/oscmodel.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QDockWidget;
class QSettings;
class QComboBox;
class QLabel;
class QMenu;
class QScrollBar;
class QTabWidget;
class QToolButton;
class QWidget;
class AnalysisTools;
class ChannelTableWidget;
class TChFuctionForm;
class TMarkerForm;
class TMarkerOptionForm;
class TNameEditForm;
class OscilloscopePage;
class MotorTesterPage;
class TNamelistfrom;
class StatusGlyphPanel;
class TAboutBox;
class TmyGrid;
class ToscDrawWindow;

// The pages of PageControl1, in their order; F1 to F4 reach the first four.
enum class Page : int { Channels = 0, Recorder = 1, Oscilloscope = 2, MotorTester = 3, Settings = 4 };

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // --- Views and pages ---
  ToscDrawWindow* draw = nullptr;   // the recorder
  ToscDrawWindow* draw1 = nullptr;  // the oscilloscope
  ToscDrawWindow* Draw2 = nullptr;  // the motor tester
  ChannelTableWidget* ChannelTable = nullptr;
  TmyGrid* myGrid1 = nullptr;
  TNameEditForm* NameEditForm = nullptr;
  TNamelistfrom* Namelistfrom = nullptr;
  TMarkerForm* MarkerForm = nullptr;
  TMarkerOptionForm* MarkerOptionForm = nullptr;
  TChFuctionForm* ChFuctionForm = nullptr;  // the channel function window
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet4 = nullptr;

  // --- Recorder page ---
  RecorderPage* Recorder = nullptr;
  // The analysis windows: pressure, serial decoder, statistics, calculator,
  // synchronised playback, the playback speed window.
  AnalysisTools* Tools = nullptr;
  QToolButton *BitBtn1 = nullptr, *SpeedButton20 = nullptr, *SpeedButton21 = nullptr;  // record commands

  // --- Menus and commands ---
  QAction *N2 = nullptr, *N16 = nullptr, *N5 = nullptr, *N4 = nullptr, *N6 = nullptr, *N13 = nullptr,
          *N18 = nullptr, *N20 = nullptr, *N23 = nullptr, *N25 = nullptr, *UART1 = nullptr, *N12 = nullptr,
          *N27 = nullptr, *N28 = nullptr, *N30 = nullptr;
  QAction *SaveAction = nullptr, *SaveChCfgAction = nullptr;

  // --- Status bar, timers ---
  QLabel* StatusPanel[4] = {};
  StatusGlyphPanel* StatusPanel1 = nullptr;
  int StatusBarTag = 0;  // 100 = the device version is shown in panel 1
  QTimer Timer1, DemoTimer, VoltMetrTimerUSB;
  QLabel* DemoLabel = nullptr;

  // --- State ---
  bool RecordingSaved = true;
  bool Capturing = false;  // the instrument side records a new recording
  bool Running = false;    // a live mode runs
  VoltmeterSuspension voltmeter;
  std::array<TColor, 9> Palette = kDefaultPalette;
  std::vector<QPointer<QWidget>> RecorderToolWindows;
  const TFunctionList FunctionList = MakeFunctionList();

  // --- Commands ---
  void OpenRecording(const QString& path, bool inMemory);
  void N2Click();                  // the open command with its dialog
  void openFromCommand(const QString& path);  // the open command after the dialog
  void N16Click();                 // save
  void setPage(Page page);
  Page currentPage() const;
  void registerRecorderToolWindow(QWidget* window);
  // Docks a tool window at the left or the bottom of the main window; the
  // channel heights are fitted again whenever the docking changes.
  void dockToolWindow(QDockWidget* window, bool bottom);
  void openChannelSetCommand();  // F5 on the recorder page
  void suspendVoltmeter();
  void resumeVoltmeter(bool resetDevice = false);
  QString TempFileName() const;
  // The about box, created once: the splash hands it over at start, the
  // about command shows it; the main window frees it.
  void setAboutBox(TAboutBox* box);
  TAboutBox* aboutBox();

  // --- Oscilloscope page, and the instrument's reading on the settings page ---
  OscilloscopePage* OscPage = nullptr;
  MotorTesterPage* MotorPage = nullptr;
  std::vector<uint8_t> LiveBuffer;  // kLiveBufferBytes: the live modes' samples
  QComboBox* ComboBox1 = nullptr;   // the instrument's sampling rate
  QLineEdit *USBBufferSize = nullptr, *USBDelayEdit = nullptr, *OfstEdit = nullptr;
  QCheckBox* ChOffset = nullptr;
  DeviceHealthCheck DeviceCheck;  // the calibration window's health check of the instrument

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename LivePage>
  void connectLiveHooks(LivePage& page);
  void buildMenus();
  QWidget* buildChannelsPage();
  QWidget* buildOscilloscopePage();
  QWidget* buildMotorTesterPage();
  QWidget* buildSettingsPage();
  void buildStatusBar();
  void buildMarkerWindows();
  void buildFunctionWindow();
  // A tool window shown (closed) is shown only on the recorder page (no
  // longer).
  void keepWithRecorderPage(QWidget* window, bool shown);
  void restoreWindowPlace(QSettings& settings);
  void restoreSettings(QSettings& settings);
  void storeSettings(QSettings& settings) const;
  void hookMarkerCommands();
  void message(const QString& text);
  void pageChanging(Page leaving);
  void pageChanged(Page entered);

  Page currentPage_ = Page::Channels;
  bool openedAFile_ = false;
  bool demoYellow_ = false;
  TAboutBox* aboutBox_ = nullptr;
};
