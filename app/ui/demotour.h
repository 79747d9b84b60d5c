// The guided demonstration (N12): a scripted tour that drives the real
// program while its step dialog (TDEMOFORM) says what happens. The pointer
// glides over the real controls and the clicks, drags and typing reach the
// real widgets (DemoPointer); the live pages replay the demonstration
// recordings on the workers TDemoOSCTr and TDemoMtTr, which hand every step
// of their loop to the GUI thread.
//
// The script has five sections; the start tag picks the first one:
//
//   tag 0 (any other)  channel table   rows  1..7
//   (all tags go on)   recorder        rows  8..18   <- tag 1
//                      functions       rows 19..27
//                      oscilloscope    rows 28..38   <- tag 2
//                      motor tester    rows 39..45   <- tag 3
//
// Cancel in any step dialog, a demonstration recording that is missing, or
// the last step ends the tour; the program is then put back as it was
// before (TourSnapshot), the workers are ended and the live loops stopped.
//
// While the tour runs, the mouse of the person watching is kept away from
// the program's windows (only the step dialog takes it): a stray click
// would break the script. The keyboard answers the step dialog (space).
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/ui/demopointer.h"

class QAbstractButton;
class QComboBox;
class QToolButton;
class TChFuctionForm;
class TDEMOFORM;
class ToscDrawWindow;
class TForm1;
class TDemoMtTr;
class TDemoOSCTr;
class TourSnapshot;
class DemoWorker;

class DemoTour : public QObject {
  Q_OBJECT

 public:
  explicit DemoTour(TForm1& form);
  ~DemoTour() override;

  // Every wait and glide is multiplied by this (tests run the tour fast).
  double timeScale = 1.0;
  // Where the demonstration recordings are.
  QString tourFolder;

  TDEMOFORM* DEMOFORM;
  DemoPointer Pointer;

  // N12: runs the whole tour from the section the tag picks; returns when
  // it has ended. A second call while it runs does nothing.
  void N12Click(int tag);
  // Ends a running tour at once, as Cancel in its step dialog does (the
  // program is closing).
  void Cancel();
  // The demonstration flag: set while the tour runs.
  bool active() const { return active_; }
  // The worker threads of this run (null once they ended).
  DemoWorker* oscilloscopeWorker() const;
  DemoWorker* motorWorker() const;
  // The recording the workers replay.
  const QString& currentFile() const { return currentFile_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Section { Channels, Recorder, Functions, Oscilloscope, MotorTester };

  void begin();
  void runFrom(Section first);
  void finish();
  // One step dialog: true on OK. The running workers are held while it is
  // up and go on once the step's actions begin.
  bool step(const QString& text);

  bool channelsSection();
  bool recorderSection();
  bool functionsSection();
  bool oscilloscopeSection();
  bool motorTesterSection();

  // The demonstration recording `name` becomes the current file; false
  // (with the message said) when it is missing.
  bool useDemoFile(const QString& name);
  // Opens it in the recorder, as the open command does, with the channel
  // table cleared.
  bool openDemoFile(const QString& name);
  void fillDemoRanges();
  void dropDemoRanges();

  // Driving controls.
  void toggle(QAbstractButton* button);              // glide to it and click
  void setDown(QAbstractButton* button, bool down);  // click it when it is not so
  void enterText(QComboBox* box, const QString& text);
  void pickEntry(QComboBox* box, int item);  // as chosen from its list
  QPoint pointOnChannel(ToscDrawWindow& view, int id, double across) const;
  void glideToChannel(ToscDrawWindow& view, int id, double across);
  bool applyFunction(const QString& name);
  int paramRow(TChFuctionForm& window, const QString& name) const;
  void pickLevel(ToscDrawWindow& view, int position);
  void pulseReadouts(ToscDrawWindow& view, int id);
  void endWorker(DemoWorker* worker);
  void letShow(DemoWorker* worker, const std::function<bool()>& shown);

  TForm1& form_;
  bool active_ = false;
  bool rangesFilled_ = false;
  bool openedRecordings_ = false;
  QString currentFile_;
  std::unique_ptr<TourSnapshot> snapshot_;
  QPointer<TDemoOSCTr> osc_;
  QPointer<TDemoMtTr> motor_;
  std::function<QString()> oscReplayFile_, motorReplayFile_;  // the pages' own, put back at the end
  int savedScrollBar7_ = 0;
  bool savedMTInv_ = false, savedMTinv2_ = false;
};
