// The oscilloscope page: its controls over the oscilloscope view draw1 and
// the loop Oscilloscope, which a timer steps while the oscilloscope runs.
// Between two steps the window handles its events as usual, so the start
// button, a page change and closing the program take effect at once, and
// while the loop waits nothing runs at all.
//
// The main window owns the view and the live buffer and connects the
// page's hooks:
//
//   page->channelTable = &channelTable->table();
//   page->Running = &Running;
//   page->setStatusText = [this](const QString& t) { StatusPanel[2]->setText(t); };
//   page->SuspendVoltmeter = ...; page->ResumeVoltmeter = ...;
//   page->BufferSizeText / DelayText / rateIndex / offsetText = ... (settings page)
//   page->Capturing = [this] { return Capturing; };
#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "acquisition/livestart.h"
#include "acquisition/oscilloscope.h"
#include "acquisition/scopepagefields.h"
#include "acquisition/ui/livepump.h"
#include "acquisition/ui/livereading.h"
#include "common/ui/controls.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;
class InputLines;
class DrawWindowDisplay;
class FlowLayout;
class ToscDrawWindow;

class OscilloscopePage : public QWidget, public LiveSettingsHooks {
  Q_OBJECT

 public:
  // liveBuffer: kLiveBufferBytes owned by the main window.
  OscilloscopePage(ToscDrawWindow* view, uint8_t* liveBuffer, int64_t liveBytes, QWidget* parent = nullptr);
  ~OscilloscopePage() override;

  // --- What the main window connects ---
  const InputLines* channelTable = nullptr;                // the instrument's channels
  bool* Running = &ownRunning_;                            // the live modes' shared flag
  std::function<void(const QString& text)> setStatusText;  // status bar panel 2
  // (and the settings and voltmeter hooks of LiveSettingsHooks)
  std::function<int()> rateIndex;  // ComboBox1's item index
  std::function<bool()> Capturing;
  // The calculator reads this page's readouts: stopping resets and hides it.
  std::function<void()> resetCalculator;
  // The open dialog of the replay; an empty text is Cancel. Tests answer it.
  std::function<QString()> chooseReplayFile;
  QString ReplayFolder;  // where the replay dialog opens (the main window gives the demonstration folder)
  // Repeats the configuration chosen last, once the start has made the
  // channels and before the first read.
  std::function<void()> repeatConfiguration;
  // While the guided demonstration runs, the start button resumes its
  // worker instead of starting the loop (true: it did).
  std::function<bool()> resumeDemo;

  // --- Controls (object names are these names) ---
  ToscDrawWindow* draw1;
  QToolButton *OscInitBtn, *OSCFromFile, *SynxBtn, *UPRise, *DownRise, *CentreSinx, *drCenter, *allcenter, *OSCSYNCHbtn,
      *OSCMeter, *KillBtn, *AutoSizeBtn2, *OSCTrack, *SpeedButton11, *OSCPlus, *OSCMinus;
  QComboBox* OscChannles;   // the sync channel's number
  QLineEdit* UPEdit;        // the trigger level in volts
  EntryBox* ComboBox5;      // time per screen
  EntryBox* ComboBox2;      // grid interval, ms
  QScrollBar* ScrollBar13;  // replay position
  QLabel* Label46;          // no trigger

  // --- State ---
  uint8_t TriggerLevel = 128;
  bool TriggerArmed = false;
  int ExtraDelay = 0;  // ms
  int DelayMs = 0;     // ms, from USBDelayEdit at the start
  // The source was made for this run (no instrument connection existed);
  // the stop frees it.
  bool OwnsSource() const { return source_.owns(); }
  bool replaying() const;
  Oscilloscope& Loop() { return *loop_; }
  const QString& replayFile() const { return replayFile_; }

  // --- Operations and handlers ---
  void OscInitBtnClick() { StartOscilloscope(); }
  void StartOscilloscope();  // or stop, when running
  // The start without the timer that steps the loop: true when the loop
  // runs and waits for its steps (DemoStep). A running oscilloscope stops.
  bool beginRun();
  // One step of a loop BeginRun started: the ms to wait, or -1 once it has
  // stopped (StopOscilloscope has run).
  int demoStep() { return pump_.stepOnce(); }
  void StopOscilloscope();
  bool PrepareOscilloscope();
  void ApplyTriggerLevel();  // UPEditChange
  void PickLevel(uint8_t mode, int32_t channel, uint8_t code, double volts);
  void SetOSCScreenLength();
  void ComboBox2Change();
  void SynhBoxClick();
  void CentreSinxClick();
  void allcenterClick();
  void OSCFromFileClick();
  void OSCSYNCHbtnClick();
  void OSCMeterClick();
  void KillBtnClick();
  void OSCPlusClick();
  void OSCMinusClick();
  // The page became active (also the motor tester's page does this).
  void ActivateLivePage();
  // The page is being left: the trigger list shows the channel table's lines.
  void leavingPage();
  // ScrollBar13 follows the replay: frames delivered since its start.
  void ShowReplayPosition(uint32_t frames);
  // The level as typed, volts with two decimals.
  QString TriggerLevelText() const;
  // The channel options window's filter width changed while running.
  void ScrollBar6Change();
  // The numeric keypad's + and -: the next or previous time per screen.
  void stepScreenLength(int direction);

  // --- Configuration files ---
  // The trigger and time-base settings as a configuration file keeps them.
  ConfigPage configurationFields() const;
  // Sets them and applies them as the controls' own handlers would: the
  // trigger buttons' rules, the level picker, the time base (a text not in
  // its list selects nothing), the grid, the overlay (keeping the channel
  // heights the configuration brought).
  void applyConfigurationFields(const ConfigPage& page);
  // Adds a control at the end of the page's toolbar.
  void addToToolbar(QWidget* control);

 private:
  void buildControls();
  void connectControls();
  void fillTriggerChannels();
  void syncSettings();
  bool prepareReplay();
  bool prepareDevice();
  bool startSource();
  bool readStartSettings();
  void status(const QString& text);
  void message(const QString& text);
  void showTriggerLevel();

  FlowLayout* bar_ = nullptr;
  bool ownRunning_ = false;
  std::unique_ptr<DrawWindowDisplay> display_;
  std::unique_ptr<Oscilloscope> loop_;
  LivePump pump_;
  LiveSource source_;
  ScanTable scanTable_;
  bool runningReplay_ = false;
  int channelOffset_ = 0;
  QString replayFile_;
};
