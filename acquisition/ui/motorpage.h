// The motor tester page ("Мотортестер"): its controls over the view Draw2,
// the loop MotorTester, which a timer steps while the tester runs, and the
// three bar charts. Between two steps the window handles its events, so the
// start button, pause, a page change and closing act at once.
//
// The main window owns the view and the live buffer and connects the hooks,
// as for the oscilloscope page:
//
//   page->channelTable = &channelTable->Table();
//   page->Running = &Running;                  // shared with the oscilloscope
//   page->setStatusText = ...; page->SuspendVoltmeter = ...; page->ResumeVoltmeter = ...;
//   page->BufferSizeText / DelayText / offsetText = ... (settings page)
//   settingsPage->addWidget(page->settingsGroup);  // sync channels, colours
#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "acquisition/livestart.h"
#include "acquisition/motordisplay.h"
#include "acquisition/motortester.h"
#include "acquisition/ui/livepump.h"
#include "acquisition/ui/livereading.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollBar;
class QSettings;
class QSpinBox;
class QToolButton;
class InputLines;
class EntryBox;
class DrawWindowMotorDisplay;
class MotorCharts;
class ToscDrawWindow;

class MotorTesterPage : public QWidget, public LiveSettingsHooks {
  Q_OBJECT

 public:
  // liveBuffer: kLiveBufferBytes owned by the main window.
  MotorTesterPage(ToscDrawWindow* view, uint8_t* liveBuffer, int64_t liveBytes, QWidget* parent = nullptr);
  ~MotorTesterPage() override;

  // --- What the main window connects ---
  const InputLines* channelTable = nullptr;
  bool* Running = &ownRunning_;
  std::function<void(const QString& text)> setStatusText;  // status bar panel 2
  // (and the settings and voltmeter hooks of LiveSettingsHooks)
  std::function<void()> selectFullRate;  // the rate selector to item 0
  // The open dialog of the replay; an empty text is Cancel. Tests answer it.
  std::function<QString()> chooseReplayFile;
  QString ReplayFolder;  // where the replay dialog opens (the main window gives the demonstration folder)
  // While the guided demonstration runs, the start button resumes its
  // worker instead of starting the loop (true: it did).
  std::function<bool()> resumeDemo;

  // --- Controls (object names are these names) ---
  ToscDrawWindow* Draw2;
  QToolButton *MotorTestStart, *MtFromFile, *PauseBtn, *StepBtn, *ParadButton, *RasterButton, *MtSynxVisible,
      *SpeedButton19, *Watch25, *MTinv2, *MTInv, *AUTOINV, *DISCH, *DISAUTO;
  QComboBox* Igntype;        // item 0 classic, item 1 DIS
  QSpinBox* MTCount;         // cylinders
  EntryBox* MTScreenLength;  // ms per cylinder
  EntryBox* OrderBox;        // firing order
  QCheckBox *CheckBox4, *CheckBox6;
  QScrollBar *ScrollBar7, *ScrollBar8, *ScrollBar9;  // sync, breakdown, attenuation levels
  QScrollBar* ScrollBar10;                           // replay: wait after a pass, ms
  QScrollBar* ScrollBar11;                           // replay position
  QLineEdit *SYNCH_VALE, *BREAKDOWN_VALE, *ATTENUATION_VALE;
  QLabel *SYNCH_VALET, *PROB, *RPMLabel, *Shape17, *Shape18;
  QProgressBar* ProgressBar1;
  QTimer showmetersTimer;
  // For the settings page: CLSYNCCHBOX, DISSYNCCHBOX, HotSparkColorBtn, SynhroMTBtn.
  QWidget* settingsGroup;
  QComboBox *CLSYNCCHBOX, *DISSYNCCHBOX;
  QToolButton *HotSparkColorBtn, *SynhroMTBtn;

  // --- State ---
  int SyncChannel = 2;
  int ExtraDelay = 0;
  bool replaying() const;
  MotorTester& Loop() { return *loop_; }
  const MotorDisplayState& displayState() const { return state_; }
  // The per-cylinder texts of the last pass (count -1 before any test).
  const MotorTexts& texts() const { return state_.Texts; }
  // What the view draws over its traces now.
  const MotorScene& scene() const;
  const MotorCharts& charts() const { return *charts_; }

  // --- Operations and handlers ---
  void MotorTestStartClick();  // start, or stop when running
  // The start without the timer that steps the loop: true when the loop
  // runs and waits for its steps (DemoStep). A running tester stops.
  bool beginRun();
  // One step of a loop BeginRun started: the ms to wait, or -1 once it has
  // stopped.
  int demoStep() { return pump_.stepOnce(); }
  void StopMotorTester();
  bool PrepareMotorTester();
  void SetMotorDisplayStart();
  void OSCFromFileClick2();  // MtFromFile
  void IgntypeChange();      // DISClick or ClassicClick
  void DISClick();
  void ClassicClick();
  void MTCountChange();  // DisFlip, and a firing order that fits
  void DISAUTOClick();
  void CheckBox6Click();
  void CheckBox3Click();  // MtSynxVisible: the sync channel's band and level
  void LevelChange();     // ScrollBar7, 8, 9
  void SpeedButton19Click();
  void activatePage();  // entering the page
  void leavingPage();
  void restoreSettings(QSettings& settings);
  void storeSettings(QSettings& settings) const;

 private:
  void buildControls();
  void buildSettingsGroup();
  void connectControls();
  void syncSettings();
  bool prepareReplay();
  bool prepareDevice();
  bool startSource();
  bool readStartSettings();
  void passShown(const MotorPass& pass);
  void showIndicators();
  void status(const QString& text);
  void message(const QString& text);
  void releaseStart();

  bool ownRunning_ = false;
  MotorDisplayState state_;
  std::unique_ptr<DrawWindowMotorDisplay> display_;
  std::unique_ptr<MotorTester> loop_;
  std::unique_ptr<MotorCharts> charts_;
  LivePump pump_;
  bool passEnded_ = false;
  bool timerPaced_ = false;  // the page's timer steps the loop (not the demonstration's worker)
  LiveSource source_;
  ScanTable scanTable_;
  bool runningReplay_ = false;
  int channelOffset_ = 0;
  int32_t totalRate_ = kMotorDeviceRate;
  QString replayFile_;
};
