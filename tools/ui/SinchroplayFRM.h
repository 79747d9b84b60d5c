// TSynchroplayform, synchronised playback: the recorder view as an offline
// oscilloscope. Each tick of Timer1 shows the next level crossing of the
// chosen channel in the chosen direction at a fixed place on the screen
// (the middle, or left of it by the main window's ScrollBar1); with drCenter
// every channel is drawn from its own next crossing. The panel is docked
// into the main window while its SpeedButton7 is down. The search is
// tools/synchroplay.h.
#pragma once
#include <QFrame>
#include <QTimer>
#include <functional>

#include "tools/synchroplay.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;
class ToscDrawWindow;

class TSynchroplayform : public QFrame {
  Q_OBJECT

 public:
  explicit TSynchroplayform(QWidget* parent = nullptr);

  QComboBox* ComboBox1;       // the channel: the recording's ids
  QLineEdit* LowEdit;         // the level in volts; its tag (property) the raw level
  QToolButton* SpeedButton3;  // down: crossings where the code falls (the voltage rises)
  QToolButton* SpeedButton4;  // play
  QToolButton* StepButton;    // one screen per start
  QToolButton* SpeedButton6;  // loop
  QToolButton* OfsBtn;        // search on from half a screen after a shown crossing
  QToolButton* drCenter;      // every channel from its own crossing
  QToolButton* allcenter;     // ... in one band
  QToolButton* SpeedButton7;  // pick the level on the trace
  QToolButton* SpeedButton5;  // faster while held
  QToolButton* SpeedButton1;  // slower while held
  QToolButton* SpeedButton8;  // close
  QLabel* Label1;
  QTimer Timer1;  // a playback step
  QTimer Timer2;  // the speed changing while a speed button is held

  SynchroSearch Search;
  int32_t HalfScreen = 0;
  uint32_t restartPosition = 0;

  // The main window's: the offset bar during playback, and what it does on
  // start and stop (detaching the bar's handler, recomputing its range), on
  // closing (releasing its SpeedButton7) and for allcenter (fitting the
  // channel heights).
  QScrollBar* ScrollBar1 = nullptr;
  std::function<void(bool playing)> onPlayingChanged;
  std::function<void()> onClose;
  std::function<void()> fitChannels;

  // After a recording was opened into `view`.
  void refresh(ToscDrawWindow* view);
  void SpeedButton4Click();  // play / stop
  void Timer1Timer();
  void stop();
  void SpeedButton8Click();
  void SpeedButton7Click();
  void MeterCallback(uint8_t mode, int32_t channel, uint8_t level, double value);
  void drCenterClick();
  void allcenterClick();
  void speedPressed(int stepMs);
  void speedReleased();
  void Timer2Timer();
  bool playing() const;

 private:
  int channelChosen() const;  // list position, -1 without a recording
  SampleReader readerOf(int channel) const;
  bool startSearch(uint32_t from, uint32_t to, int channel);
  void showCrossing();
  bool alignedStep();
  void restoreView(bool keepOverlay);

  ToscDrawWindow* view_ = nullptr;
  int speedStep_ = 0;
};
