#include "app/ui/analysistools.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "acquisition/ui/oscpage.h"
#include "app/ui/mainUnit.h"
#include "app/ui/recorderpage.h"
#include "common/ui/filedialogs.h"
#include "common/ui/userprompt.h"
#include "tools/ui/PSSensorFRM.h"
#include "tools/ui/STATFRM.h"
#include "tools/ui/SinchroplayFRM.h"
#include "tools/ui/UARTFrm.h"
#include "tools/ui/calcfrm.h"
#include "tools/ui/playspeedfrm.h"
#include "view/ui/oscdraw.h"

namespace {

// The synchronised playback panel stands on the toolbar, this far right of
// the button that shows it; the speed window just above its button.
constexpr int kSynchroplayTop = 2;
constexpr int kSynchroplayRightOfButton = 48;
constexpr int kPlaySpeedAbove = 25;
constexpr int kStatPanelMargin = 12;

}  // namespace

AnalysisTools::AnalysisTools(TForm1& main) : QObject(&main), main_(main) {
  RecorderPage& recorder = *main.Recorder;
  ToscDrawWindow* draw = main.draw;

  calcform = new Tcalcform(main.draw1, &main);
  recorder.SpeedButton18->setEnabled(true);
  connect(recorder.SpeedButton18, &QToolButton::clicked, this, [this] {
    calcform->show();
    calcform->raise();
  });
  main.oscPage->resetCalculator = [this] { calcform->reset(); };

  psSensorForm = new TPSSensorForm(draw, &main);
  psSensorForm->showMessage = [this](const QString& text) { userprompt::message(psSensorForm, text); };
  main.dockToolWindow(psSensorForm, false);
  psSensorForm->hide();
  psSensorForm->onScreenChanged = [this] {
    main_.Recorder->applyScreenText(QString("%1 ms").arg(main_.draw->ScreenLengthMS()));
  };
  main.N25->setEnabled(true);
  connect(main.N25, &QAction::triggered, this, [this] {
    psSensorForm->show();
    psSensorForm->raise();
  });

  uartForm = new TUARTFOrm(draw, &main);
  uartForm->showMessage = [this](const QString& text) { userprompt::message(uartForm, text); };
  uartForm->chooseExportFile = [this] {
    return chooseFileToSave(uartForm, "Экспорт байтов", QString(), FileFilter::Text, "txt");
  };
  main.UART1->setEnabled(true);
  connect(main.UART1, &QAction::triggered, this, [this] {
    uartForm->show();
    uartForm->raise();
  });

  Form3 = new TForm3(this);
  for (Multicast<>* event : {&draw->onChangePosition, &draw->onVmarkerMoved, &draw->onsetselected, &draw->onUpdateAxis})
    event->connect([this] { updateStatistics(); });
  connect(recorder.SCMarkerBtn, &QToolButton::toggled, this, [this] { updateStatistics(); });

  // A panel over the recorder's toolbar, a child of the main window.
  synchroplayform = new TSynchroplayform(&main);
  synchroplayform->hide();
  synchroplayform->ScrollBar1 = recorder.ScrollBar1;
  synchroplayform->onPlayingChanged = [this](bool playing) { main_.Recorder->detachScrollBar(playing); };
  synchroplayform->onClose = [this] { closeSynchroplay(); };
  synchroplayform->fitChannels = [this] { main_.Recorder->autoSize(); };
  connect(recorder.SpeedButton7, &QToolButton::clicked, this, &AnalysisTools::SpeedButton7Click);

  playspeedform = new Tplayspeedform(&main);
  playspeedform->hide();
  playspeedform->playbackStep = &recorder.playbackStep;
  playspeedform->samplesPerPixel = [draw] { return draw->samplesPerPixel(); };
  recorder.onPlaybackChanged = [this](bool playing) { showPlaySpeed(playing); };
}

// --- Opening a recording ---

void AnalysisTools::beforeOpening() { Form3->clear(); }

void AnalysisTools::recordingOpened() {
  closeSynchroplay();
  synchroplayform->refresh(main_.draw);
  uartForm->refresh();
  psSensorForm->refresh();
  if (!main_.draw->model.showingFile()) return;
  Form3->setUp(main_.draw, main_.Recorder->statPanel);
  main_.Recorder->statPanel->setFixedHeight(Form3->rzStringGrid1->height() + kStatPanelMargin);
  Form3->update();
}

void AnalysisTools::updateStatistics() {
  if (main_.Recorder->scrollBarDetached()) return;  // playback moves the view many times a second
  Form3->update();
}

// --- Synchronised playback ---

void AnalysisTools::SpeedButton7Click() {
  QToolButton* button = main_.Recorder->SpeedButton7;
  if (!button->isChecked()) return closeSynchroplay();
  if (!main_.draw->model.showingFile()) {
    const QSignalBlocker block(button);
    button->setChecked(false);
    return;
  }
  placeSynchroplay();
  synchroplayform->show();
  synchroplayform->raise();
}

void AnalysisTools::placeSynchroplay() {
  const int x = main_.Recorder->SpeedButton7->mapTo(&main_, QPoint(0, 0)).x();
  const int top = main_.Recorder->mapTo(&main_, QPoint(0, 0)).y();
  synchroplayform->adjustSize();
  synchroplayform->move(x + kSynchroplayRightOfButton, top + kSynchroplayTop);
}

void AnalysisTools::closeSynchroplay() {
  synchroplayform->stop();
  synchroplayform->hide();
  const QSignalBlocker block(main_.Recorder->SpeedButton7);
  main_.Recorder->SpeedButton7->setChecked(false);
}

// --- Recorder playback ---

void AnalysisTools::showPlaySpeed(bool playing) {
  if (!playing) return playspeedform->hide();
  QToolButton* button = main_.Recorder->SpeedButton5;
  const QPoint at = button->mapToGlobal(QPoint(0, 0));
  playspeedform->adjustSize();
  playspeedform->move(at.x() - 1, at.y() - kPlaySpeedAbove);
  playspeedform->show();
}

// --- Pages ---

void AnalysisTools::pageChanging(Page leaving) {
  if (leaving == Page::Recorder && synchroplayform->isVisible()) closeSynchroplay();
}

// The calculator reads the oscilloscope's readouts: it stays open on the
// oscilloscope's page (stopping the oscilloscope resets it) and is reset on
// every other.
void AnalysisTools::pageChanged(Page entered) {
  if (entered != Page::Oscilloscope) calcform->reset();
  if (entered != Page::Recorder) closeSynchroplay();
}
