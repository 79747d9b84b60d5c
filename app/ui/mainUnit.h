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
#include <memory>
#include <string>
#include <vector>

#include "acquisition/samplesource.h"
#include "app/filecommands.h"
#include "app/recorderrules.h"
#include "app/ui/recorderpage.h"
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
class SimInstrumentPanel;
class SimulatedInstrument;
class TCalibrateForm;
class ColorButton;
class ConfigMenu;
class DemoTour;
class SettingsPages;
class TCFGForm;
class TChannelForm;
class TSaveOptionsForm;
class TSaveSFGForm;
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
  ChannelTableWidget* channelTable = nullptr;
  TmyGrid* myGrid1 = nullptr;
  TNameEditForm* nameEditForm = nullptr;
  TNamelistfrom* namelistfrom = nullptr;
  TMarkerForm* markerForm = nullptr;
  TMarkerOptionForm* markerOptionForm = nullptr;
  TChannelForm* channelForm = nullptr;
  TSaveOptionsForm* saveOptionsForm = nullptr;
  TSaveSFGForm* saveSFGForm = nullptr;
  TCFGForm* cfgForm = nullptr;
  ConfigMenu* configs = nullptr;            // AdvPopupMenu1, RzToolButton1, N27, N28, N30
  TChFuctionForm* chFuctionForm = nullptr;  // the channel function window
  DemoTour* Demo = nullptr;                 // the guided demonstration (N12)
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet4 = nullptr;

  // --- Recorder page ---
  RecorderPage* Recorder = nullptr;
  // The analysis windows: pressure, serial decoder, statistics, calculator,
  // synchronised playback, the playback speed window.
  AnalysisTools* analysisTools = nullptr;
  QToolButton *BitBtn1 = nullptr, *SpeedButton20 = nullptr, *SpeedButton21 = nullptr;  // record commands

  // --- Menus and commands ---
  QAction *N2 = nullptr, *N16 = nullptr, *N5 = nullptr, *N4 = nullptr, *N6 = nullptr, *N13 = nullptr, *N18 = nullptr,
          *N20 = nullptr, *N23 = nullptr, *N25 = nullptr, *UART1 = nullptr, *N12 = nullptr;
  QAction *SaveAction = nullptr, *SaveChCfgAction = nullptr, *OpenChCfgAction = nullptr, *SaveImageAction = nullptr;
  // The file name SaveDialog1 offers; the settings can ask for none.
  QString SaveDialog1FileName;
  QString saveDialogStart() const;

  // --- Status bar, timers ---
  QLabel* StatusPanel[4] = {};
  StatusGlyphPanel* StatusPanel1 = nullptr;
  int statusBarTag = 0;  // 100 = the device version is shown in panel 1
  QTimer Timer1, DemoTimer, VoltMetrTimerUSB;
  QLabel* DemoLabel = nullptr;

  // --- State ---
  bool RecordingSaved = true;
  bool Capturing = false;  // the instrument side records a new recording
  bool Running = false;    // a live mode runs
  VoltmeterSuspension voltmeter;
  std::array<TColor, 9> Palette = kDefaultPalette;
  std::vector<QPointer<QWidget>> RecorderToolWindows;
  const TFunctionList FunctionList = makeFunctionList();

  // --- Commands ---
  void OpenRecording(const QString& path, bool inMemory);
  void N2Click();                             // the open command with its dialog
  void openFromCommand(const QString& path);  // the open command after the dialog
  void N16Click();                            // save: the motor tester's results on its page, else the recording
  void saveRecordingCommand();                // the recording through the options window
  void setPage(Page page);
  Page currentPage() const;
  void registerRecorderToolWindow(QWidget* window);
  // Docks a tool window at the left or the bottom of the main window; the
  // channel heights are fitted again whenever the docking changes.
  void dockToolWindow(QDockWidget* window, bool bottom);
  void OpenChCfgActionExecute();  // also F5 on the recorder page
  void SaveChCfgActionExecute();
  void SaveImageActionExecute();
  // Reads a channel-set file into the channel table; the recorder is untouched.
  void readChannelSet(const QString& path);
  // Writes the channel table's enabled lines; false (with the message said)
  // when none is enabled or the file could not be written.
  bool writeChannelSet(const QString& path);

  // --- Settings ---
  // The settings pages' values and the motor tester's (the window's place
  // is stored, not restored, here).
  void restoreSettings(QSettings& settings);
  void storeSettings(QSettings& settings) const;
  void RegAuto1AfterLoad();
  void CB1AfterAccept(ColorButton* sender);
  void BackColorAfterAccept();
  void M1ColorButtonAfterAccept();
  void PanelColorButtonClick();
  void frameLookChanged();  // RColor, RFColor, RTextColor, RTickColor, EXColor, InputColor, RzSpinEdit1
  void suspendVoltmeter();
  void resumeVoltmeter(bool resetDevice = false);
  QString TempFileName() const;
  // The about box, created once: the splash hands it over at start, the
  // about command shows it; the main window frees it.
  void setAboutBox(TAboutBox* box);
  TAboutBox* aboutBox();

  // --- Oscilloscope page, and the instrument's reading on the settings page ---
  OscilloscopePage* oscPage = nullptr;
  MotorTesterPage* motorPage = nullptr;
  std::vector<uint8_t> LiveBuffer;  // kLiveBufferBytes: the live modes' samples
  SettingsPages* Settings = nullptr;
  QComboBox* ComboBox1 = nullptr;  // the instrument's sampling rate (on the settings pages)
  QLineEdit *USBBufferSize = nullptr, *USBDelayEdit = nullptr, *OfstEdit = nullptr;
  QCheckBox* ChOffset = nullptr;
  DeviceHealthCheck deviceCheck;  // the calibration window's health check of the instrument

  // --- The instrument side (maininstrument.cpp) ---
  TCalibrateForm* calibrateForm = nullptr;
  SimInstrumentPanel* simPanel = nullptr;
  QAction* simInstrumentAction = nullptr;              // shows simPanel
  QWidget* voltmeterStrip = nullptr;                   // the live voltmeter on the channels page
  std::array<QLabel*, kInputLines> voltmeterLabels{};  // Label11..Label18
  // Connects the simulated instrument, its inputs on `scenario` ("" the
  // calibrator); releases it. Live modes that run are stopped first.
  void connectSimulatedInstrument(const std::string& scenario);
  void releaseInstrument();
  SimulatedInstrument* simulatedInstrument() const { return simInstrument_; }
  // The channel table takes the scenario's channels, lines, names and ranges.
  void setupChannelsForScenario(const std::string& scenario);
  void N6Click();                // the calibration window, modal
  void Timer1Timer();            // the instrument's rate in panel 0
  void VoltMetrTimerUSBTimer();  // the live voltmeter's reading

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
  void buildInstrumentSide();
  QWidget* buildVoltmeterStrip();
  // What follows from DevicePresent: version and rate on the status bar,
  // the calibration command, the ranges of the channel table, the live
  // pages reading the instrument.
  void instrumentChanged();
  void stopLiveModes();
  std::array<int, kInputLines> voltmeterRanges() const;
  void buildOptionWindows();
  void connectSettings();
  void hookChannelForm();
  void saveMotorTesterText();
  void buildFunctionWindow();
  void buildDemonstration();
  // A tool window shown (closed) is shown only on the recorder page (no
  // longer).
  void keepWithRecorderPage(QWidget* window, bool shown);
  void restoreWindowPlace(QSettings& settings);
  void hookMarkerCommands();
  void message(const QString& text);
  void pageChanging(Page leaving);
  void pageChanged(Page entered);

  Page currentPage_ = Page::Channels;
  bool openedAFile_ = false;
  bool demoYellow_ = false;
  // A or Z held down over the recorder view: only the release of a key that
  // started a hold ends it, so typing the letter into a box elsewhere leaves
  // a mode switched on by its button alone.
  bool amplitudeKeyHeld_ = false;
  bool zoomKeyHeld_ = false;
  TAboutBox* aboutBox_ = nullptr;
  // The simulated instrument while it is connected, and its connection as
  // the live modes' source.
  SimulatedInstrument* simInstrument_ = nullptr;
  std::unique_ptr<TAT89DriverLoader> instrumentSource_;
  bool voltmeterReading_ = false;
};
