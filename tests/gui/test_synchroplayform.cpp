// Synchronised playback and the recorder playback's speed window through
// their controls (offscreen).
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "tests/support/shownrecording.h"
#include "tests/support/typedrecording.h"
#include "tools/ui/SinchroplayFRM.h"
#include "tools/ui/playspeedfrm.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr uint8_t kLowCode = 40, kHighCode = 200, kLevel = 120;

// A square wave of `period` frames, low codes first, `lag` frames late.
std::vector<uint8_t> square(size_t frames, int period, int lag) {
  return squareWave(frames, period / 2, period / 2, kLowCode, kHighCode, period - lag);
}

}  // namespace

class TestSynchroplayForm : public QObject {
  Q_OBJECT

  TempDir dir;
  std::unique_ptr<ToscDrawWindow> view;
  std::unique_ptr<QScrollBar> bar;
  std::unique_ptr<TSynchroplayform> form;
  std::vector<bool> playingChanges;

 private slots:
  void init() {
    // 10000 frames at 10000 per second; channel 2 lags channel 1 by 20 frames.
    writeRecording(dir.file("q.osd"), {square(10000, 1000, 0), square(10000, 1000, 20)}, 10000, 1000);
    view = std::make_unique<ToscDrawWindow>();
    view->resize(1070, 400);  // 1000 plot columns
    view->readRecording(dir.file("q.osd"), kShowRecording);
    view->setScreenLengthMS(100);  // a frame per column
    view->setPosition(0);
    bar = std::make_unique<QScrollBar>(Qt::Horizontal);
    form = std::make_unique<TSynchroplayform>();
    form->ScrollBar1 = bar.get();
    playingChanges.clear();
    form->onPlayingChanged = [this](bool playing) { playingChanges.push_back(playing); };
    form->refresh(view.get());
    form->Search.PlayLevel = kLevel;
    form->show();
  }

  // Rising codes (the voltage falls) at 500, 1500, ...; each is shown in the
  // middle of the screen, one per tick.
  void showsEachCrossingInTheMiddle() {
    QCOMPARE(form->ComboBox1->count(), 2);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    QVERIFY(form->Timer1.isActive());
    QVERIFY(!form->ComboBox1->isEnabled());
    QCOMPARE(form->HalfScreen, 500);
    QCOMPARE(bar->maximum(), 500);
    QCOMPARE(playingChanges, std::vector<bool>{true});
    for (int64_t crossing : {500, 1500, 2500}) {
      form->Timer1Timer();
      QCOMPARE(view->position(), crossing - 500);
      QCOMPARE(form->Search.Interval, 500 * 100000 / 10000);  // the falling edge came half a period before
    }
    // The offset bar moves the crossing to the left.
    bar->setValue(200);
    form->Timer1Timer();
    QCOMPARE(view->position(), 3500 - 500 + 200);
    // The other direction: falling codes at 1000, 2000, ...
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    QVERIFY(!form->Timer1.isActive());
    QVERIFY(form->ComboBox1->isEnabled());
    QCOMPARE(playingChanges, (std::vector<bool>{true, false}));
    bar->setValue(0);
    view->setPosition(0);
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    form->Timer1Timer();
    QCOMPARE(view->position(), 1000 - 500);
  }

  void theEndStopsOrLoops() {
    view->setPosition(7000);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    form->Timer1Timer();  // 7500
    form->Timer1Timer();  // 8500
    form->Timer1Timer();  // 9500, and nothing after it
    QVERIFY(!form->playing());
    QVERIFY(!form->Timer1.isActive());
    // With the loop the recording starts again at its first crossing.
    view->setPosition(7000);
    QTest::mouseClick(form->SpeedButton6, Qt::LeftButton);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) form->Timer1Timer();
    QVERIFY(form->playing());
    QCOMPARE(form->Search.PlayPos, 500u);  // found again from the recording's start
    form->Timer1Timer();  // 500 lies in the first half screen: it cannot stand in the middle
    form->Timer1Timer();
    QCOMPARE(view->position(), 1500 - 500);
  }

  void stepAndOffset() {
    QTest::mouseClick(form->StepButton, Qt::LeftButton);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    form->Timer1Timer();
    QVERIFY(!form->playing());
    QVERIFY(!form->Timer1.isActive());
    QTest::mouseClick(form->StepButton, Qt::LeftButton);
    // Half a screen after each shown crossing: the next one a period on
    // (500 frames after 500 is 1000, and the next rising code is 1500).
    QTest::mouseClick(form->OfsBtn, Qt::LeftButton);
    view->setPosition(0);
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    form->Timer1Timer();
    form->Timer1Timer();
    QCOMPARE(view->position(), 1000);
  }

  // Each channel from its own crossing: both rise at the middle column.
  void everyChannelFromItsOwnCrossing() {
    QTest::mouseClick(form->drCenter, Qt::LeftButton);
    QVERIFY(form->allcenter->isEnabled());
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    form->Timer1Timer();
    form->Timer1Timer();
    const int middle = 500;  // plot column of the crossing
    for (int id : {1, 2}) {
      const TChannelRecord& ch = *view->model.channelById(id);
      QCOMPARE(ch.ColMax[middle - 1], int(kLowCode));
      QCOMPARE(ch.ColMax[middle], int(kHighCode));
    }
    QTest::mouseClick(form->allcenter, Qt::LeftButton);
    form->Timer1Timer();
    QVERIFY(view->OverlayMode());
    QTest::mouseClick(form->SpeedButton8, Qt::LeftButton);  // close: all back as it was
    QVERIFY(!view->OverlayMode());
    QCOMPARE(view->model.rebuildChannel, -1);
  }

  void levelPickedOnTheTrace() {
    QTest::mouseClick(form->SpeedButton7, Qt::LeftButton);
    QVERIFY(view->metermode());
    QVERIFY(view->metercallback);
    QVERIFY(!view->meterReadoutShown);  // only the level is wanted
    view->metercallback(1, 1, 77, 1.234);
    QCOMPARE(form->ComboBox1->currentIndex(), 1);
    QCOMPARE(int(form->Search.PlayLevel), 77);
    QCOMPARE(form->LowEdit->text(), QString("1.23"));
    QCOMPARE(form->LowEdit->property("tag").toInt(), 77);
    view->metercallback(0, 1, 77, 0);
    QVERIFY(!form->SpeedButton7->isChecked());
    QVERIFY(!view->metermode());
    QVERIFY(!view->metercallback);
    QVERIFY(view->meterReadoutShown);
  }

  // However long a speed button is held, an interval that starts at a
  // multiple of 10 ms stays between 10 and 510 ms.
  void speedButtonsKeepTheIntervalInBounds() {
    QTest::mousePress(form->SpeedButton5, Qt::LeftButton);
    QVERIFY(form->Timer2.isActive());
    QCOMPARE(form->Timer1.interval(), 90);  // one step at once
    for (int i = 0; i < 30; ++i) form->Timer2Timer();
    QTest::mouseRelease(form->SpeedButton5, Qt::LeftButton);
    QVERIFY(!form->Timer2.isActive());
    QCOMPARE(form->Timer1.interval(), 10);
    QTest::mousePress(form->SpeedButton1, Qt::LeftButton);
    for (int i = 0; i < 80; ++i) form->Timer2Timer();
    QTest::mouseRelease(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->Timer1.interval(), 510);
  }

  void recorderPlaybackSpeed() {
    Tplayspeedform speed;
    int64_t step = 5;
    speed.playbackStep = &step;
    speed.samplesPerPixel = [] { return int64_t(40); };
    QCOMPARE(speed.width(), 50);
    QTest::mouseClick(speed.SpeedButton5, Qt::LeftButton);
    QCOMPARE(step, 45);
    QTest::mouseClick(speed.SpeedButton5, Qt::LeftButton);
    QCOMPARE(step, 85);
    QVERIFY(!speed.Timer1.isActive());  // released
    QTest::mousePress(speed.SpeedButton1, Qt::LeftButton);
    QVERIFY(speed.Timer1.isActive());  // held: repeats
    for (int i = 0; i < 5; ++i) speed.slower();  // what each tick does
    QTest::mouseRelease(speed.SpeedButton1, Qt::LeftButton);
    QCOMPARE(step, 40);  // never below a pixel's samples
  }

  void cleanup() {
    form.reset();
    bar.reset();
    view.reset();
  }
};

QTEST_MAIN(TestSynchroplayForm)
#include "test_synchroplayform.moc"
