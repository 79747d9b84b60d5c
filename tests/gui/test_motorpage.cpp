// The motor tester against the synthesiser's truth, through the headless
// path (the page's loop, view and picture, offscreen), and the page in the
// main window: start and stop, pause and step, leaving the page, the
// messages, the level bars.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "acquisition/device.h"
#include "app/appfiles.h"
#include "common/ui/controls.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/motorcharts.h"
#include "acquisition/ui/motorheadless.h"
#include "acquisition/ui/motorpage.h"
#include "common/ui/userprompt.h"
#include "sim/recordingout.h"
#include "sim/scenarios.h"
#include "tests/support/failinginstrument.h"
#include "tests/support/mainform.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// One code of the pickup is 30/255 kV; one scan lasts 5 us at 200,000 scans
// per second.
constexpr double kCodeKv = 30.0 / 255;
// The burn end is where the coil's ringing first crosses mid-scale: a
// quarter of a ring period (0.06 to 0.07 ms for these coils) after the
// extinction the truth gives, within two scans.
constexpr double kBurnEndAfterMsMin = 0.04, kBurnEndAfterMsMax = 0.10;
// The texts of the highest and lowest breakdown end above this (pixels from
// the view's top offset).
constexpr int kBelowTheExtremesTexts = 70;

struct Synthesised {
  TempDir dir;
  std::string path;
  sim::Truth truth;
  explicit Synthesised(const char* scenario) : path(dir.file(std::string(scenario) + ".osd")) {
    auto synthesis = sim::synthesise(scenario, {0, 1});
    truth = synthesis->truth();
    sim::writeRecording(*synthesis, path);
  }
  // The truth's spark (not a wasted one) near a recording frame.
  const sim::Spark* sparkAt(int64_t frame) const {
    for (const sim::SparkTruth& s : truth.sparks)
      if (!s.spark.wasted && std::abs(s.spark.frame - frame) <= 2) return &s.spark;
    return nullptr;
  }
  int polarityAt(int64_t frame) const {
    for (const sim::SparkTruth& s : truth.sparks)
      if (!s.spark.wasted && std::abs(s.spark.frame - frame) <= 2) return s.polarity;
    return 0;
  }
  // The engine speed over the cycle that starts nearest to `frame`.
  double rpmNear(int64_t frame) const {
    const sim::CycleMark* best = nullptr;
    for (const sim::CycleMark& c : truth.cycles)
      if (!best || std::abs(c.frame - frame) < std::abs(best->frame - frame)) best = &c;
    return best && std::abs(best->frame - frame) < 1000 ? best->rpm : 0;
  }
};

struct Run {
  std::vector<MotorPass> passes;
  std::vector<MotorPass> measured() const {
    std::vector<MotorPass> out;
    for (const MotorPass& p : passes)
      if (p.measured) out.push_back(p);
    return out;
  }
};

// Compares one measured spark with the truth: the right cylinder, the
// breakdown and burn voltages and the burn duration.
void compareSpark(const Synthesised& s, const MotorPass& pass, int position, int cylinder) {
  const CylinderResult& r = pass.results[size_t(position)];
  QVERIFY2(r.CylinderFound, qPrintable(QString("pass %1 position %2").arg(pass.number).arg(position + 1)));
  const sim::Spark* truth = s.sparkAt(motorSparkFrame(pass, r.SparkPos));
  QVERIFY2(truth, qPrintable(QString("pass %1 position %2: no spark at frame %3")
                                 .arg(pass.number)
                                 .arg(position + 1)
                                 .arg(motorSparkFrame(pass, r.SparkPos))));
  QCOMPARE(truth->cylinder, cylinder);
  const QString where = QString("pass %1 cylinder %2").arg(pass.number).arg(cylinder);
  // The breakdown is the peak sample: the code's resolution, and the
  // sample's place on the peak (within half a code more).
  const double breakdown = kilovoltsOfCode(r.PeakCode) - std::min(truth->breakdownKV, 15.0);
  QVERIFY2(std::abs(breakdown) <= 1.5 * kCodeKv, qPrintable(where + QString(" breakdown %1").arg(breakdown)));
  const double burn = kilovoltsOfCode(r.BurnCode) - truth->burnKV;
  QVERIFY2(std::abs(burn) <= kCodeKv, qPrintable(where + QString(" burn %1 kV").arg(burn)));
  const double ms = r.BurnTimeMs - truth->burnMs;
  QVERIFY2(ms >= kBurnEndAfterMsMin && ms <= kBurnEndAfterMsMax, qPrintable(where + QString(" burn %1 ms").arg(ms)));
}

// The highest point of the pickup's trace in each cylinder's column of the
// parade (the smallest y drawn in its colour), below the column's "max" and
// "min" lines, which share the colour.
std::vector<int> paradePeaks(ToscDrawWindow& view, const MotorDisplayState& state, int cylinders) {
  const QImage picture = view.picture();
  const TChannelRecord& pickup = *view.model.channelAt(0);
  const QColor color(int(state.hotSparkColor & 0xFF), int((state.hotSparkColor >> 8) & 0xFF),
                     int((state.hotSparkColor >> 16) & 0xFF));
  const int column = view.plotWidth() / cylinders;
  std::vector<int> peaks;
  for (int c = 0; c < cylinders; ++c) {
    int top = INT_MAX;
    for (int x = view.plotLeft() + c * column + 2; x < view.plotLeft() + (c + 1) * column - 2; ++x)
      for (int y = view.model.yofs + kBelowTheExtremesTexts; y < pickup.BandBottom && y < top; ++y)
        if (picture.pixelColor(x, y) == color) top = y;
    peaks.push_back(top);
  }
  return peaks;
}

QString demo(const char* name) { return QString::fromStdString(demoFile(name)); }

}  // namespace

class TestMotorPage : public QObject {
  Q_OBJECT

  QStringList messages;

  std::unique_ptr<TForm1> motorForm(const QString& file) {
    auto form = shownMainWindow(Page::MotorTester, QSize(1280, 800));
    form->motorPage->chooseReplayFile = [file] { return file; };
    return form;
  }

 private slots:
  void init() { collectMessages(messages); }

  // The demonstration's settings on g16a: sync channel 2 at 253, breakdown
  // 140, both polarity buttons down, four cylinders 1-3-4-2. Every cycle of
  // the recording shows all four sparks, as the truth has them; cylinder 4
  // is the weak one in the numbers, the bars and both pictures.
  void g16aAgreesWithTheTruth() {
    const Synthesised s("g16a");
    const std::vector<int> order{1, 3, 4, 2};
    for (bool raster : {false, true}) {
      MotorTestOptions options;
      options.file = s.path;
      options.raster = raster;
      Run run;
      runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow& view, const MotorDisplayState& state) {
        run.passes.push_back(pass);
        if (!pass.measured) return;
        MotorSettings settings;
        settings.raster = raster;
        const auto bars = motorBarsOf(view.model, settings, state)[kBreakdownChart];
        QCOMPARE(bars.size(), size_t(4));
        for (int i : {0, 1, 3}) QVERIFY(bars[2].value < bars[size_t(i)].value);
        if (raster) {
          // Display channel 3 is cylinder 4: its highest point lies lowest.
          for (int i : {0, 1, 3})
            QVERIFY(view.model.channelAt(2)->Points[0].y > view.model.channelAt(i)->Points[0].y);
        } else {
          const std::vector<int> peaks = paradePeaks(view, state, 4);
          for (int i : {0, 1, 3}) QVERIFY2(peaks[2] > peaks[size_t(i)], qPrintable(QString::number(pass.number)));
        }
      });
      const std::vector<MotorPass> measured = run.measured();
      QVERIFY(measured.size() >= 20);
      // The recording opens before the first sync edge: only then a miss.
      for (const MotorPass& p : run.passes)
        QVERIFY(p.measured || (p.status == MotorPassStatus::SyncMissed && p.number == 1));
      for (const MotorPass& pass : measured) {
        for (int i = 0; i < 4; ++i) compareSpark(s, pass, i, order[size_t(i)]);
        for (int i : {0, 1, 3}) QVERIFY(pass.results[2].PeakCode > pass.results[size_t(i)].PeakCode);
        const double rpm = s.rpmNear(motorFrameOf(pass, pass.cycleStart));
        // The sparks' advance may move a degree from one cycle to the next.
        QVERIFY2(rpm > 0 && std::abs(pass.rpm / rpm - 1) < 0.003, qPrintable(QString::number(pass.rpm)));
      }
    }
  }

  // DIS, four cylinders: 1 and 2 on the pickup over the negative leads, 3
  // and 4 over the positive ones; the second and third positions come from
  // the second pickup, inverted.
  void disWithBothPolarities() {
    const Synthesised s("dis4");
    MotorTestOptions options;
    options.file = s.path;
    options.dis = true;
    Run run;
    runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow&, const MotorDisplayState&) { run.passes.push_back(pass); });
    const std::vector<MotorPass> measured = run.measured();
    QVERIFY(measured.size() >= 15);
    const std::vector<int> order{1, 3, 4, 2};
    const std::vector<int> polarity{-1, 1, 1, -1};
    for (const MotorPass& pass : measured)
      for (int i = 0; i < 4; ++i) {
        compareSpark(s, pass, i, order[size_t(i)]);
        QCOMPARE(s.polarityAt(motorSparkFrame(pass, pass.results[size_t(i)].SparkPos)), polarity[size_t(i)]);
      }
  }

  // A misfiring cylinder 4 is missing, its numbers red, and cylinder 2 is
  // found one period further on; the open lead's breakdown lies beyond the
  // range (">="), the fouled plug's long low burn keeps its length.
  void misfiresOpenLeadAndFouledPlug() {
    const Synthesised s("ignition-faults");
    MotorTestOptions options;
    options.file = s.path;
    int misfires = 0;
    int measured = 0;
    runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow& view, const MotorDisplayState& state) {
      if (!pass.measured) return;
      ++measured;
      compareSpark(s, pass, 0, 1);
      compareSpark(s, pass, 3, 2);  // the fouled plug
      const CylinderResult& openLead = pass.results[1];
      QVERIFY(openLead.CylinderFound);
      QCOMPARE(int(openLead.PeakCode), 0);
      QVERIFY(state.Texts.cylinder[1][2].rfind(">=15.0 kv", 0) == 0);
      if (!pass.results[2].CylinderMissing) {
        compareSpark(s, pass, 2, 4);
        return;
      }
      ++misfires;
      QVERIFY(!pass.results[2].CylinderFound);
      // Cylinder 2 lies beyond one and a half periods after cylinder 3.
      QVERIFY(pass.results[3].SparkPos - pass.results[1].SparkPos > pass.cylinderPeriod * 15 / 10);
      MotorSettings settings;
      const MotorScene scene = buildMotorScene(view.model, MotorGeometry::of(view.model, view.width(), view.height()),
                                               settings, state);
      int red = 0;
      for (const SceneText& t : scene.texts)
        if (t.points == 17 && t.color == clRed) {
          ++red;
          QCOMPARE(t.x, scene.columnX[2] + 10);
        }
      QCOMPARE(red, 3);
    });
    QVERIFY(measured >= 15);
    QVERIFY(misfires >= 2);
  }

  // A sync level the clamp never crosses: after 20 misses the display shows
  // the raw block and the no-sync texts; AUTOINV steps polarity and level
  // until the edge is found.
  void missingSync() {
    MotorTestOptions options;
    options.file = demo("g16a.osd").toStdString();
    options.syncLevel = 0;
    options.passes = 22;
    Run run;
    runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow& view, const MotorDisplayState& state) {
      run.passes.push_back(pass);
      QCOMPARE(pass.noSync, pass.number > 20);
      if (!pass.noSync) return;
      QVERIFY(state.NoSync);
      MotorSettings settings;
      const MotorScene scene = buildMotorScene(view.model, MotorGeometry::of(view.model, view.width(), view.height()),
                                               settings, state);
      QVERIFY(std::any_of(scene.texts.begin(), scene.texts.end(),
                          [](const SceneText& t) { return t.text == "НЕТ СИНХРОНИЗАЦИИ!" && t.points == 24; }));
      QVERIFY(view.model.liveCount > 0);  // the block just read
    });
    QCOMPARE(run.passes.size(), size_t(22));
    QVERIFY(run.measured().empty());

    options.syncLevel = 20;
    options.autoInvert = true;
    options.passes = 400;
    int noSync = 0;
    bool found = false;
    runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow&, const MotorDisplayState&) {
      if (found) return;
      noSync += pass.noSync;
      found = pass.measured;
    });
    QVERIFY(found);
    QVERIFY(noSync >= 2);  // it took more than one step of the level
  }

  void replayRunsUntilTheButtonStopsIt() {
    auto form = motorForm(demo("g16a.osd"));
    MotorTesterPage& page = *form->motorPage;
    QVERIFY(page.MtFromFile->isChecked());  // no instrument on this platform
    QVERIFY(page.MotorTestStart->isEnabled());
    const QPoint fileButton = page.MtFromFile->pos();
    QTest::mouseClick(page.MotorTestStart, Qt::LeftButton);
    QVERIFY(form->Running);
    QCOMPARE(page.MotorTestStart->text(), QString("Стоп"));
    QTest::qWait(20);  // the bar's layout runs
    QCOMPARE(page.MtFromFile->pos(), fileButton);  // the new caption moves nothing
    QVERIFY(!page.Igntype->isEnabled());
    QTRY_VERIFY(page.texts().count == 4);
    QTRY_VERIFY(page.Loop().passes() >= 3);
    const int rpm = page.RPMLabel->text().toInt();
    QVERIFY2(rpm > 750 && rpm < 850, qPrintable(page.RPMLabel->text()));
    QVERIFY(page.ScrollBar11->value() > 0);
    const std::vector<MotorBar> bars = page.charts().bars(kBreakdownChart);
    QCOMPARE(bars.size(), size_t(4));
    QCOMPARE(bars[2].label, std::string("4"));
    QVERIFY(bars[2].value < bars[0].value);
    QCOMPARE(page.charts().bars(kBurnTimeChart)[0].color, clRed);

    QTest::mouseClick(page.MotorTestStart, Qt::LeftButton);
    QVERIFY(!form->Running);
    QVERIFY(!page.Loop().Running());
    QCOMPARE(page.MotorTestStart->text(), QString("Запуск"));
    QVERIFY(!page.MotorTestStart->isChecked());
    QVERIFY(page.Igntype->isEnabled());
    const int64_t passes = page.Loop().passes();
    QTest::qWait(300);
    QCOMPARE(page.Loop().passes(), passes);
    QVERIFY(messages.isEmpty());
  }

  void stepPausesAfterEveryCycle() {
    auto form = motorForm(demo("g16a.osd"));
    MotorTesterPage& page = *form->motorPage;
    page.ScrollBar10->setValue(0);
    page.MotorTestStartClick();
    QVERIFY(page.StepBtn->isEnabled());
    page.StepBtn->setChecked(true);
    QTRY_VERIFY(page.PauseBtn->isChecked());
    const int64_t paused = page.Loop().passes();
    QTest::qWait(200);
    QCOMPARE(page.Loop().passes(), paused);
    QVERIFY(form->Running);
    page.PauseBtn->setChecked(false);  // one more cycle
    QTRY_VERIFY(page.PauseBtn->isChecked());
    QCOMPARE(page.Loop().passes(), paused + 1);
    // Leaving the page stops the tester at once, paused or not.
    form->PageControl1->setCurrentIndex(int(Page::Oscilloscope));
    QVERIFY(!form->Running);
    QVERIFY(!page.MotorTestStart->isChecked());
    QVERIFY(!page.StepBtn->isEnabled());
  }

  void recordingsThatDoNotFitAreRefused() {
    TempDir dir;
    writeBytes(dir.file("not.osd"), std::vector<uint8_t>(100, 7));
    struct Case {
      QString file;
      int ignition;
      QString message;
    } cases[] = {
        {demo("Capa_ok.osd"), 0, "В этом режиме можно открывать только файлы с двумя записанными каналами 1 и 2"},
        {demo("g16a.osd"), 1, "В этом режиме можно открывать только файлы с тремя записанными каналами 1,2 и 3"},
        {QString::fromStdString(dir.file("not.osd")), 0, "Ошибка открытия файла!"},
    };
    for (const Case& c : cases) {
      messages.clear();
      auto form = motorForm(c.file);
      MotorTesterPage& page = *form->motorPage;
      page.Igntype->setCurrentIndex(c.ignition);
      page.MotorTestStartClick();
      QCOMPARE(messages, QStringList{c.message});
      QVERIFY(!form->Running);
      QVERIFY(!page.MotorTestStart->isChecked());
      QCOMPARE(form->Draw2->model.channelCount(), 0);
    }
  }

  // From the instrument: the pickup on line 1 and the clamp on line 3
  // stream until a read fails, which stops the tester; an exception is
  // reported in the status bar.
  void instrumentFailuresStopTheTester() {
    for (bool throws : {true, false}) {
      connectFailingInstrument(throws);
      QVERIFY(DevicePresent);
      auto form = shownMainWindow(Page::MotorTester, QSize(1280, 800));
      MotorTesterPage& page = *form->motorPage;
      page.MtFromFile->setChecked(false);
      page.OSCFromFileClick2();
      QVERIFY(page.MotorTestStart->isEnabled());
      page.MotorTestStartClick();
      QVERIFY(form->Running);
      QCOMPARE(form->Draw2->model.idList(), std::string("1,3"));
      QCOMPARE(page.SyncChannel, 3);
      QTRY_VERIFY(!form->Running);
      QCOMPARE(form->StatusPanel[2]->text(), throws ? QString("Ошибка 00020") : QString());
      QVERIFY(!page.MotorTestStart->isChecked());
      QVERIFY(messages.isEmpty());
      setInstrument(nullptr);
    }
  }

  void controls() {
    auto form = motorForm(demo("g16a.osd"));
    MotorTesterPage& page = *form->motorPage;
    // A level bar shows its code and the level lines for a while.
    page.ScrollBar8->setValue(150);
    QCOMPARE(page.BREAKDOWN_VALE->text(), QString("150"));
    QCOMPARE(page.PROB->text(), QString("150"));
    QVERIFY(page.displayState().showLevels);
    QTRY_VERIFY_WITH_TIMEOUT(!page.displayState().showLevels, 5000);
    // The ignition type sets its sync level; six cylinders choose an order
    // that has six.
    page.Igntype->setCurrentIndex(1);
    page.IgntypeChange();
    QCOMPARE(page.SYNCH_VALE->text(), QString("200"));
    page.MTCount->setValue(6);
    QCOMPARE(page.OrderBox->currentText(), QString("1-5-3-6-2-4"));
    QCOMPARE(page.Loop().settings.DisFlip[0], uint8_t(0));
    page.Igntype->setCurrentIndex(0);
    page.IgntypeChange();
    QCOMPARE(page.SYNCH_VALE->text(), QString("105"));
    QVERIFY(!page.DISCH->isEnabled());
    page.DISAUTO->click();
    QVERIFY(page.DISCH->isEnabled());
    QVERIFY(!page.ScrollBar9->isEnabled());
    page.CheckBox6->setChecked(true);
    QVERIFY(page.ScrollBar9->isEnabled());
  }
};

QTEST_MAIN(TestMotorPage)
#include "test_motorpage.moc"
