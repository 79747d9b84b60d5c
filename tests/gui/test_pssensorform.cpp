// The cylinder pressure window through its buttons (offscreen), on the
// synthesiser's pressure trace and on small recordings: the cycle found, the
// screen it is shown on, the marks, the strokes drawn, the messages.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/support/shownrecording.h"
#include "tests/support/synthrecording.h"
#include "tests/support/typedrecording.h"
#include "tools/ui/PSSensorFRM.h"
#include "tools/viewmarkers.h"
#include "view/ui/oscdraw.h"

class TestPSSensorForm : public QObject {
  Q_OBJECT

  TempDir dir;
  sim::Truth truth;
  std::string sensors;
  std::unique_ptr<ToscDrawWindow> view;
  std::unique_ptr<TPSSensorForm> form;
  QStringList messages;

  void open(const std::string& path) {
    view = std::make_unique<ToscDrawWindow>();
    view->resize(1070, 600);  // 1000 plot columns
    view->readRecording(path, kShowRecording);
    view->autoSizeChannels();
    view->picture();
    form = std::make_unique<TPSSensorForm>(view.get());
    messages.clear();
    form->showMessage = [this](const QString& text) { messages << text; };
    form->show();
  }

  // The truth's TDC nearest to a frame, and the mean speed of the cycle
  // that ends there.
  const sim::CycleMark& nearestTdc(uint32_t frame) const {
    return *std::min_element(truth.cycles.begin(), truth.cycles.end(), [&](const auto& a, const auto& b) {
      return std::llabs(a.frame - int64_t(frame)) < std::llabs(b.frame - int64_t(frame));
    });
  }

 private slots:
  void initTestCase() {
    sensors = dir.file("sensors.osd");
    truth = writeSynthesised("sensors", 2.0, sensors);
  }

  void findsTheCycleAndShowsItOnOneAndTwoFifths() {
    open(sensors);
    QVERIFY(!form->BitBtn2->isEnabled());
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join("; ")));
    QCOMPARE(form->pressureChannelId, 3);
    QVERIFY(channelMarkerAlive(view->model, form->levelMarker));
    QVERIFY(form->BitBtn2->isEnabled());
    const PressureCycle cycle = form->Cycle;
    const sim::CycleMark& start = nearestTdc(cycle.cycleStart);
    const sim::CycleMark& end = nearestTdc(cycle.cycleEnd);
    QCOMPARE(&end - &start, 1);  // one engine cycle, TDC to TDC
    const int64_t period = int64_t(cycle.cycleEnd) - cycle.cycleStart;
    QCOMPARE(view->ScreenLengthMS(), int(std::nearbyint(period * 1400.0 / view->freq())));
    QCOMPARE(view->position(), int64_t(cycle.cycleStart) - int64_t(std::nearbyint(period * 0.2)));
    // The marks stand at the TDCs: a fifth and six fifths of a cycle into
    // the screen of 1.4 cycles.
    QVERIFY(std::abs(form->startX() - (view->plotLeft() + 1000 / 7)) <= 1);
    QVERIFY(std::abs(form->endX() - (view->plotLeft() + 6000 / 7)) <= 1);
    const auto layout = form->strokeLayout();
    QVERIFY(layout);
    const double rpm = QString::fromStdString(layout->speed).section(' ', 0, 0).toDouble();
    QVERIFY2(std::abs(rpm - start.rpm) < 0.02 * start.rpm, qPrintable(QString::fromStdString(layout->speed)));

    // The next cycle starts where this one ended.
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(form->Cycle.cycleStart, cycle.cycleEnd);
    QCOMPARE(&nearestTdc(form->Cycle.cycleEnd) - &end, 1);
  }

  void theStrokesAreDrawnAndFollowADraggedMark() {
    open(sensors);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    const auto before = form->strokeLayout();
    QVERIFY(before);
    const QImage picture = view->picture();
    const TChannelRecord& ch = *view->model.channelById(3);
    const int headerY = ch.BandTop + 12;
    // The grey header between the marks, the dotted line at 360°.
    const QColor header = picture.pixelColor((before->x[0] + before->x[1]) / 2 + 30, headerY);
    QVERIFY2(header == QColor(Qt::gray) || header == QColor(Qt::yellow), qPrintable(header.name()));
    QCOMPARE(picture.pixelColor(before->x[2] - 60, ch.BandTop + 4), QColor(Qt::white));  // the header's frame
    form->endMarker->position += 40;  // dragged by the user
    const auto after = form->strokeLayout();
    QCOMPARE(after->x[4], before->x[4] + 40);
    QCOMPARE(after->x[2], before->x[0] + (before->x[4] + 40 - before->x[0]) / 2);
  }

  void theDelayShowsTheMarkersAngleTwice() {
    open(sensors);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    view->setBaseMarkersVisible(true);
    const auto layout = form->strokeLayout();
    const int32_t start = layout->x[0], end = layout->x[4];
    view->model.baseMarkers[0]->position = start;
    view->model.baseMarkers[1]->position = end;
    auto texts = form->markerAngleTexts(*layout);
    QCOMPARE(QString::fromStdString(texts[0]), QString("0°"));
    QCOMPARE(QString::fromStdString(texts[1]), QString("720°"));
    QCOMPARE(QString::fromStdString(texts[2]), QString("720°"));
    view->model.baseMarkers[0]->position = layout->x[2];  // 360°
    // 5 ms earlier is 500 frames at 100000 per second: the event behind the
    // marker lay that many columns further on in the cycle.
    form->MySuperEdit1->setText("5");
    const int64_t shift = xOfFrame(view->pass.geometry(), view->position(), form->Cycle.cycleStart) -
                          xOfFrame(view->pass.geometry(), view->position(), form->Cycle.cycleStart - 500);
    QVERIFY(shift > 10);
    texts = form->markerAngleTexts(*layout);
    QCOMPARE(QString::fromStdString(texts[0]),
             QString("360° (%1°)").arg(crankAngle(layout->x[2] + shift, start, end)));
    QCOMPARE(QString::fromStdString(texts[2]), QString("360°"));
    view->picture();  // drawing them changes nothing
    QCOMPARE(form->startX(), start);
    QCOMPARE(form->endX(), end);
  }

  void withoutAPressureChannel() {
    std::vector<uint8_t> ramp(20000);
    for (size_t f = 0; f < ramp.size(); ++f) ramp[f] = uint8_t(f % 200);
    writeRecording(dir.file("plain.osd"), {ramp}, 10000, 1000);
    open(dir.file("plain.osd"));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(messages,
             QStringList({"Необходимо чтобы один из каналов имел тип \"Датчик давления в цилиндре\""}));
    // The screen as one cycle takes the selected channel: a tenth in from
    // either end of the screen.
    view->selectChannel(1);
    QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
    QCOMPARE(form->pressureChannelId, 1);
    QCOMPARE(form->startX(), view->plotLeft() + 100);
    QCOMPARE(form->endX(), view->plotLeft() + 900);
    QCOMPARE(QString::fromStdString(form->strokeLayout()->speed), QString("150 об/мин"));  // 0.8 s per cycle
  }

  void aFlatTraceFindsNothing() {
    writeTypedRecording(dir.file("flat.osd"), {{1, kPressureSensorType, std::vector<uint8_t>(20000, 128)}}, 10000);
    open(dir.file("flat.osd"));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(messages, QStringList({"Ничего не найдено, возмоно неверно задан уровень синхронизации"}));
    QVERIFY(!form->BitBtn2->isEnabled());
    QVERIFY(!view->model.redrawSuspended());
  }

  void hidingTakesItsMarkersAlong() {
    open(sensors);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(int(view->model.baseMarkers.size()), 4);
    form->close();
    QCOMPARE(int(view->model.baseMarkers.size()), 2);
    QVERIFY(view->model.channelById(3)->AmpMarkers.empty());
    QVERIFY(!view->onDrawChannel);
    form->show();  // the marks come back where they were
    QCOMPARE(int(view->model.baseMarkers.size()), 4);
  }

  void anotherRecordingForgetsTheMarkers() {
    open(sensors);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    view->readRecording(sensors, kShowRecording);
    form->refresh();
    QVERIFY(!form->levelMarker);
    QCOMPARE(int(view->model.baseMarkers.size()), 4);  // A, B and fresh marks
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
  }

  void cleanup() {
    form.reset();
    view.reset();
  }
};

QTEST_MAIN(TestPSSensorForm)
#include "test_pssensorform.moc"
