// The analysis windows in the main window (offscreen): the menus and
// buttons that show them, what opening a recording and switching pages do
// to them, and the recorder's controls they borrow.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "app/ui/analysistools.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/oscpage.h"
#include "tests/gui/messageboxes.h"
#include "tests/gui/windowdriving.h"
#include "tests/support/synthrecording.h"
#include "tools/ui/PSSensorFRM.h"
#include "tools/ui/STATFRM.h"
#include "tools/ui/SinchroplayFRM.h"
#include "tools/ui/UARTFrm.h"
#include "tools/ui/calcfrm.h"
#include "tools/ui/playspeedfrm.h"
#include "view/ui/oscdraw.h"

class TestAnalysisTools : public QObject {
  Q_OBJECT

  TempDir dir;
  std::string sensors;
  std::unique_ptr<TForm1> form;

  AnalysisTools& tools() { return *form->analysisTools; }

 private slots:
  void initTestCase() {
    sensors = dir.file("sensors.osd");
    writeSynthesised("sensors", 1.0, sensors);
  }

  void init() {
    form = std::make_unique<TForm1>();
    form->resize(1200, 800);
    activate(*form);
  }

  void openingBringsEveryWindowToTheRecording() {
    MessageBoxAnswerer boxes;
    QVERIFY(!tools().Form3->ready);
    form->openFromCommand(QString::fromStdString(sensors));
    // The statistics table on its panel, a column per channel.
    QVERIFY(tools().Form3->ready);
    QTableWidget* grid = tools().Form3->rzStringGrid1;
    QCOMPARE(grid->parentWidget(), form->Recorder->statPanel);
    QCOMPARE(grid->columnCount(), 5);
    QVERIFY(form->Recorder->statPanel->height() > grid->height());
    QVERIFY(!grid->item(1, 3)->text().isEmpty());
    // Moving the view updates it.
    const QString before = grid->item(2, 3)->text();
    form->draw->setScreenLengthMS(10);
    form->draw->setPosition(0);
    QVERIFY(grid->item(2, 3)->text() != before);

    chooseFromMenuBar(*form, form->UART1);
    QTRY_VERIFY(tools().uartForm->isVisible());
    QCOMPARE(tools().uartForm->ComboBox1->count(), 5);  // "нет" and four channels
    form->Recorder->applyScreenText("1 sec");  // a screen with compression peaks on it
    chooseFromMenuBar(*form, form->N25);
    QTRY_VERIFY(tools().psSensorForm->isVisible());
    QVERIFY(!tools().psSensorForm->isFloating());  // docked
    QTest::mouseClick(tools().psSensorForm->BitBtn1, Qt::LeftButton);
    QVERIFY(tools().psSensorForm->BitBtn2->isEnabled());
    // The main window's time base follows the cycle the window chose.
    QCOMPARE(form->Recorder->MySuperEdit1->currentText(), QString("%1 ms").arg(form->draw->ScreenLengthMS()));
    QVERIFY(form->draw->ScreenLengthMS() > 100);  // 1.4 cycles at idle
    QCOMPARE(form->Recorder->ScrollBar1->value(), int(form->draw->position()));

    QCOMPARE(boxes.texts, QStringList());
    // Another recording: the windows forget the old one's markers.
    form->openFromCommand(QString::fromStdString(sensors));
    QVERIFY(!tools().uartForm->txdMarker);
    QVERIFY(!tools().psSensorForm->levelMarker);
    QCOMPARE(tools().uartForm->ComboBox1->currentIndex(), 0);
  }

  void calculatorIsResetByThePagesAndTheOscilloscope() {
    QToolButton* button = form->Recorder->SpeedButton18;
    QVERIFY(button->isEnabled());
    form->setPage(Page::Recorder);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(tools().calcform->isVisible());
    QVERIFY(!button->isChecked());
    QTest::mouseClick(tools().calcform->Button1, Qt::LeftButton);
    QVERIFY(tools().calcform->Timer1.isActive());
    form->setPage(Page::Channels);
    QVERIFY(!tools().calcform->isVisible());
    QVERIFY(!tools().calcform->Timer1.isActive());
    // On the oscilloscope's page it reads the live readouts until the
    // oscilloscope stops.
    form->setPage(Page::Recorder);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(tools().calcform->Button1, Qt::LeftButton);
    form->setPage(Page::Oscilloscope);
    QVERIFY(tools().calcform->isVisible());
    QVERIFY(tools().calcform->Timer1.isActive());
    form->oscPage->StopOscilloscope();
    QVERIFY(!tools().calcform->isVisible());
    QVERIFY(!tools().calcform->Timer1.isActive());
  }

  void synchronisedPlaybackBorrowsTheScrollBar() {
    QToolButton* button = form->Recorder->SpeedButton7;
    QVERIFY(!button->isEnabled());  // only with a recording
    form->openFromCommand(QString::fromStdString(sensors));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    TSynchroplayform* panel = tools().synchroplayform;
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->x(), button->mapTo(form.get(), QPoint(0, 0)).x() + 48);
    QCOMPARE(panel->ComboBox1->count(), 4);

    // Playing: the bar is the offset control from 0 to half a screen.
    QScrollBar* bar = form->Recorder->ScrollBar1;
    form->Recorder->applyScreenText("100 ms");
    panel->ComboBox1->setCurrentIndex(1);  // the camshaft Hall sensor, once per cycle
    panel->Search.PlayLevel = 200;
    QTest::mouseClick(panel->SpeedButton4, Qt::LeftButton);
    QVERIFY(panel->Timer1.isActive());
    QCOMPARE(panel->HalfScreen, 5000);
    QCOMPARE(bar->maximum(), panel->HalfScreen);
    QCOMPARE(bar->value(), 0);
    const uint32_t crossing = panel->Search.PlayPos;
    QVERIFY(crossing > 5000);
    panel->Timer1Timer();
    QCOMPARE(bar->maximum(), panel->HalfScreen);  // the view's move does not touch it
    const int64_t shown = form->draw->position();
    QCOMPARE(shown, int64_t(crossing) - panel->HalfScreen);
    bar->setValue(100);  // only an offset: the view stays until the next step
    QCOMPARE(form->draw->position(), shown);
    QTest::mouseClick(panel->SpeedButton4, Qt::LeftButton);  // stop: the bar scrolls the recording again
    QCOMPARE(bar->maximum(), int(form->draw->scrollMaximum()));
    QCOMPARE(bar->value(), int(form->draw->position()));

    // Leaving the page closes it and releases the button.
    QTest::mouseClick(panel->SpeedButton4, Qt::LeftButton);
    form->setPage(Page::Channels);
    QVERIFY(!panel->isVisible());
    QVERIFY(!panel->Timer1.isActive());
    QVERIFY(!button->isChecked());
    form->setPage(Page::Recorder);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(panel->SpeedButton8, Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(!button->isChecked());
  }

  void playbackSpeedWindowFollowsPlayback() {
    form->openFromCommand(QString::fromStdString(sensors));
    QToolButton* play = form->Recorder->SpeedButton5;
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(tools().playspeedform->isVisible());
    const QPoint at = play->mapToGlobal(QPoint(0, 0));
    QCOMPARE(tools().playspeedform->pos(), QPoint(at.x() - 1, at.y() - 25));
    const int64_t step = form->Recorder->playbackStep;
    QTest::mouseClick(tools().playspeedform->SpeedButton5, Qt::LeftButton);
    QCOMPARE(form->Recorder->playbackStep, step + form->draw->samplesPerPixel());
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!tools().playspeedform->isVisible());
    QTest::mouseClick(play, Qt::LeftButton);
    form->setPage(Page::Channels);  // leaving the page stops playback
    QVERIFY(!tools().playspeedform->isVisible());
    QVERIFY(!play->isChecked());
  }

  void cleanup() { form.reset(); }
};

QTEST_MAIN(TestAnalysisTools)
#include "test_analysistools.moc"
