// The analysis windows and how the main window reaches them: the cylinder
// pressure window (docked, menu N25), the serial decoder (menu UART1), the
// statistics table (on the recorder page's statPanel), the calculator
// (SpeedButton18), synchronised playback (SpeedButton7) and the recorder
// playback's speed window (shown while SpeedButton5 is down). The windows
// live in tools/; this room connects them to the main window's controls,
// views and page changes.
#pragma once
#include <QObject>

class TForm1;
class TPSSensorForm;
class TUARTFOrm;
class TForm3;
class Tcalcform;
class TSynchroplayform;
class Tplayspeedform;
enum class Page : int;

class AnalysisTools : public QObject {
  Q_OBJECT

 public:
  explicit AnalysisTools(TForm1& main);

  TPSSensorForm* psSensorForm;
  TUARTFOrm* uartForm;
  TForm3* Form3;
  Tcalcform* calcform;
  TSynchroplayform* synchroplayform;
  Tplayspeedform* playspeedform;

  // Around opening a recording: the statistics table is cleared before, and
  // every window is brought to the new recording after.
  void beforeOpening();
  void recordingOpened();
  // Page switching: the calculator is reset away from the oscilloscope,
  // synchronised playback stops away from the recorder.
  void pageChanging(Page leaving);
  void pageChanged(Page entered);
  // Synchronised playback stops and its window closes; SpeedButton7 comes up.
  void closeSynchroplay();

 private:
  void SpeedButton7Click();
  void placeSynchroplay();
  void showPlaySpeed(bool playing);
  void updateStatistics();

  TForm1& main_;
};
