// The calibration window through its controls, against the simulated
// instrument: the range selector and its columns, the live readings and the
// health check, capturing, inserting rows, building with its error label,
// the curve, the exports; the calibration command's voltmeter rule; and, end
// to end, a range calibrated through the window correcting what the
// oscilloscope shows.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <filesystem>

#include "acquisition/siminstrument.h"
#include "tools/ui/calfrm.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "common/ui/mygrid.h"
#include "acquisition/ui/oscpage.h"
#include "acquisition/ui/siminstrumentpanel.h"
#include "tests/support/mainform.h"
#include "tests/support/tempdir.h"
#include "recording/formatfloat.h"
#include "view/ui/oscdraw.h"

namespace {

// The simulated instrument, connected for one test and released after it.
struct ConnectedSimulator {
  SimulatedInstrument* instrument;
  ConnectedSimulator() {
    auto owned = std::make_unique<SimulatedInstrument>();
    instrument = owned.get();
    setInstrument(std::move(owned));
    connectDevice();
  }
  ~ConnectedSimulator() { setInstrument(nullptr); }
};

// Each line's code on the oscilloscope's last screen; -1 when the samples
// of a line differ (the calibrator's voltage is steady, so they must not).
std::vector<int> screenCodes(ToscDrawWindow& view) {
  const OscModel& model = view.model;
  const int n = model.channelCount();
  std::vector<int> codes(size_t(n), -2);
  for (int64_t f = model.liveFirst; f < model.liveFirst + model.liveCount; ++f) {
    int64_t run = 0;
    const uint8_t* frame = model.liveRun(f, run);
    if (!frame) continue;
    for (int k = 0; k < n; ++k) {
      int& code = codes[size_t(k)];
      code = code == -2 ? frame[k] : code == frame[k] ? code : -1;
    }
  }
  return codes;
}

}  // namespace

class TestCalibration : public QObject {
  Q_OBJECT

  QStringList messages;

 private slots:
  void init() {
    collectMessages(messages);
    QSettings().remove("calibration");  // every test starts from fresh grids
  }

  // The selector offers the instrument's ranges; a range a line cannot use
  // empties and locks that line's column and shows ".." for its reading.
  void rangesAndReadings() {
    ConnectedSimulator sim;
    sim.instrument->setCalibratorVolts(1.0);
    DeviceHealthCheck check;
    TCalibrateForm form(check);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.ComboBox1->count(), 4);
    QCOMPARE(form.ComboBox1->itemText(2), QString("-1.50..1.50 В"));
    QVERIFY(form.myGrid1->isVisible());
    QVERIFY(!form.simReference->isVisible());  // nothing that could apply a reference
    form.myGrid0->Cells().SetText(0, 1, "-1");
    form.myGrid0->Cells().SetText(6, 1, "-0.9");
    form.ComboBox1->setCurrentIndex(2);  // -1.5..1.5 V: lines 1 to 4
    QVERIFY(form.myGrid0->isVisible());
    QVERIFY(!form.myGrid1->isVisible());
    QCOMPARE(form.currentGrid(), form.myGrid0);
    QVERIFY(form.myGrid0->Column(6).ReadOnly);
    QVERIFY(!form.myGrid0->Column(4).ReadOnly);
    QCOMPARE(form.myGrid0->Text(6, 1), QString());
    QCOMPARE(form.myGrid0->Text(0, 1), QString("-1"));  // a grid with points keeps them
    QCOMPARE(form.myGrid3->Text(0, 1), QString());      // a fresh grid gets references once chosen
    QTRY_COMPARE(form.readingLabels[0]->text(),
                 QString::fromStdString(formatFloat("0.0000", voltageOfCode(-150, 150, frontEndCode(-150, 150,
                                                                             sim.instrument->error(2, 1), 1.0)))));
    QCOMPARE(form.readingLabels[5]->text(), QString(".."));
    QCOMPARE(form.tableLabels[5]->text(), QString(".."));
    form.CheckBox1->setChecked(true);
    QCOMPARE(form.readingLabels[0]->text(),
             QString::number(frontEndCode(-150, 150, sim.instrument->error(2, 1), 1.0)));
    QCOMPARE(form.tableLabels[0]->text(), form.readingLabels[0]->text());  // uncalibrated: the code itself
    form.ComboBox1->setCurrentIndex(3);
    QCOMPARE(form.myGrid3->Text(0, 1), QString("-13"));
    QCOMPARE(form.myGrid3->Text(0, 4), QString("13"));
  }

  // Two unanswered requests leave the readings alone; the third resets the
  // instrument and the readings come.
  void readingsWaitForTheInstrumentToAnswer() {
    ConnectedSimulator sim;
    sim.instrument->setCalibratorVolts(2.0);
    DeviceHealthCheck check;
    TCalibrateForm form(check);
    form.ComboBox1->blockSignals(true);
    form.refreshRanges();
    form.ComboBox1->blockSignals(false);
    sim.instrument->missAnswers(3);
    form.Timer1Timer();
    form.Timer1Timer();
    QCOMPARE(form.readingLabels[0]->text(), QString(".."));
    QCOMPARE(check.emptyAnswers(), 2);
    form.Timer1Timer();
    QVERIFY(form.readingLabels[0]->text() != "..");
    QCOMPARE(form.Timer1.interval(), 100);
  }

  // Capturing, inserting a row, building with its error label, the curve
  // and the exports, all through the window's controls.
  void gridCommands() {
    ConnectedSimulator sim;
    sim.instrument->setCalibratorVolts(5.0);
    DeviceHealthCheck check;
    TCalibrateForm form(check);
    TempDir dir;
    form.exportFolder = [&dir] { return dir.path().string(); };
    form.showMessage = [this](const QString& text) { messages << text; };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TmyGrid* grid = form.myGrid1;
    form.Timer1Timer();
    const QString line3 = form.readingLabels[2]->text();
    grid->SetCurrentCell(3, 2);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(grid->Text(3, 2), line3);
    QCOMPARE(grid->Text(2, 2), QString());
    form.AllEqual->setChecked(true);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    for (int col = 1; col <= kInputLines; ++col) QCOMPARE(grid->Text(col, 2), line3);

    // One point: the error label, and the tables stay as they were.
    grid->Cells().SetRowCount(2);
    const uint8_t before = CodeTable[0][0][100];
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QVERIFY(form.ErrorLabel->isVisible());
    QCOMPARE(CodeTable[0][0][100], before);

    // A second point read alike on line 5: the label, and the cursor on the
    // offending cell unless CheckBox2 keeps it.
    grid->SetCurrentCell(0, 1);
    QTest::mouseClick(form.AddLine, Qt::LeftButton);
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(grid->Text(0, 1), QString());
    QCOMPARE(grid->Text(0, 2), QString("1"));
    grid->Cells().SetText(0, 1, "0.5");
    for (int col = 1; col <= kInputLines; ++col) {
      grid->Cells().SetText(col, 1, "0.4706");
      grid->Cells().SetText(col, 2, col == 5 ? "0.4706" : "1.0588");
    }
    form.CheckBox2->setChecked(true);
    grid->SetCurrentCell(0, 1);
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QVERIFY(form.ErrorLabel->isVisible());
    QCOMPARE(grid->Col(), 0);
    form.CheckBox2->setChecked(false);
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QCOMPARE(grid->Col(), 5);
    QCOMPARE(grid->Row(), 2);
    grid->Cells().SetText(5, 2, "1.0588");
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QVERIFY(!form.ErrorLabel->isVisible());

    // The curve of the current line, the current point a white square.
    grid->SetCurrentCell(3, 2);
    QVERIFY(form.PaintBox1->curve().drawn);
    QCOMPARE(form.PaintBox1->curve().points.size(), size_t(2));
    QCOMPARE(form.PaintBox1->curve().current, 1);
    const QImage picture = form.PaintBox1->grab().toImage();
    const auto& at = form.PaintBox1->curve().points[1];
    QCOMPARE(picture.pixelColor(int(at[0]), int(at[1])), QColor(Qt::white));

    // Exports: one file per range whose grid holds points, named from its
    // bounds; the selected range and the cursor stay.
    form.ComboBox1->setCurrentIndex(1);  // its suggested references are points
    form.ComboBox1->setCurrentIndex(0);
    grid->SetCurrentCell(3, 2);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    QVERIFY(std::filesystem::exists(dir.file("0_1500.cal")));
    QVERIFY(std::filesystem::exists(dir.file("0_15000.cal")));
    QVERIFY(!std::filesystem::exists(dir.file("-150_150.cal")));
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QCOMPARE(grid->Col(), 3);
    QCOMPARE(grid->Row(), 2);
    form.exportFolder = [] { return std::string("/proc/no-such-folder"); };
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(messages.size(), 1);  // the reason, in a message box
  }

  // The points stay with the window from one run to the next.
  void gridsPersistWithTheWindow() {
    DeviceHealthCheck check;
    {
      TCalibrateForm form(check);
      form.myGrid2->Cells().SetRowCount(3);
      form.myGrid2->Cells().SetText(0, 1, "10");
      form.myGrid2->Cells().SetText(1, 1, "10.2");
      form.myGrid2->Cells().SetText(0, 2, "100");
    }
    TCalibrateForm again(check);
    QCOMPARE(again.myGrid2->RowCount(), 3);
    QCOMPARE(again.myGrid2->Text(0, 1), QString("10"));
    QCOMPARE(again.myGrid2->Text(1, 1), QString("10.2"));
    QCOMPARE(again.myGrid2->Text(0, 2), QString("100"));
    QCOMPARE(again.myGrid1->RowCount(), 2);  // never filled
  }

  // The calibration command lets the suspended voltmeter run while its
  // window is open, and suspends it again afterwards.
  void calibrationCommandRunsTheVoltmeter() {
    auto form = shownMainWindow(Page::Recorder, QSize(1200, 800));  // the recorder page suspends it
    QVERIFY(!form->N6->isVisible());
    form->connectSimulatedInstrument(kCalibratorScenario);
    QVERIFY(form->N6->isVisible() && form->N6->isEnabled());
    const int suspended = form->voltmeter.count();
    QVERIFY(suspended > 0);
    QVERIFY(!form->VoltMetrTimerUSB.isActive());
    int countWhileOpen = -1;
    bool timerWhileOpen = false;
    QTimer::singleShot(0, form.get(), [&] {
      countWhileOpen = form->voltmeter.count();
      timerWhileOpen = form->VoltMetrTimerUSB.isActive();
      form->calibrateForm->accept();
    });
    form->N6->trigger();
    QCOMPARE(countWhileOpen, suspended - 1);
    QCOMPARE(timerWhileOpen, suspended == 1);
    QCOMPARE(form->voltmeter.count(), suspended);
    QVERIFY(!form->VoltMetrTimerUSB.isActive());
    form->releaseInstrument();
    QVERIFY(!form->N6->isVisible());
  }

  // The proof: every line of 0..15 V with a known front-end error reads off
  // through the oscilloscope; calibrated through the window at four points,
  // the same voltages read within one code of the truth.
  void calibrationCorrectsTheOscilloscope() {
    auto form = shownMainWindow(Page::Channels, QSize(1200, 800));
    form->simPanel->connectBox->click();
    QVERIFY(DevicePresent);
    SimulatedInstrument& sim = *form->simulatedInstrument();
    const FrontEndError error{1.03, 0.01, 0.003};
    for (int line = 1; line <= kInputLines; ++line) {
      sim.setFrontEndError(0, line, error);
      form->channelTable->table().dblClick(0, line);  // on, range 0: 0..15 V
      QCOMPARE(form->channelTable->table().range(line), 0);
    }

    const double truths[] = {2.2, 3.3, 7.2, 12.0, 13.1};
    auto measure = [&](double volts) {
      form->simPanel->voltsBox->setValue(volts);
      form->setPage(Page::Oscilloscope);
      OscilloscopePage& page = *form->oscPage;
      if (!page.OscInitBtn->isEnabled()) return std::vector<int>{};
      page.OscInitBtnClick();
      const bool drawn = QTest::qWaitFor([&] { return page.Loop().screensDrawn() >= 1; }, 5000);
      std::vector<int> codes = drawn ? screenCodes(*form->draw1) : std::vector<int>{};
      page.OscInitBtnClick();
      return codes;
    };

    for (double volts : truths) {
      const std::vector<int> codes = measure(volts);
      QCOMPARE(codes.size(), size_t(kInputLines));
      const int truth = codeOfVoltage(0, 1500, volts);
      for (int code : codes) {
        QCOMPARE(code, int(frontEndCode(0, 1500, error, volts)));  // the front end's error, unconverted
        QVERIFY2(std::abs(code - truth) >= 3, qPrintable(QString("%1 V: %2 vs %3").arg(volts).arg(code).arg(truth)));
      }
    }

    // Calibration through the window: the simulator applies each row's
    // reference, the row takes every line's reading, then the tables.
    form->setPage(Page::Channels);
    TCalibrateForm& cal = *form->calibrateForm;
    cal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cal));
    cal.ComboBox1->setCurrentIndex(0);
    QVERIFY(cal.simReference->isVisible());
    cal.simReference->setChecked(true);
    TmyGrid* grid = cal.myGrid1;
    QCOMPARE(grid->RowCount(), 5);  // references 1, 5, 10 and 14 V
    for (int row = 1; row < grid->RowCount(); ++row) {
      grid->SetCurrentCell(1, row);
      QCOMPARE(sim.calibratorVolts(8), grid->Text(0, row).toDouble());
      cal.Timer1Timer();
      QTest::mouseClick(cal.Button3, Qt::LeftButton);
      for (int col = 1; col <= kInputLines; ++col) QVERIFY(!grid->Text(col, row).isEmpty());
    }
    QTest::mouseClick(cal.Button4, Qt::LeftButton);
    QVERIFY(!cal.ErrorLabel->isVisible());
    cal.hide();

    for (double volts : truths) {
      const std::vector<int> codes = measure(volts);
      QCOMPARE(codes.size(), size_t(kInputLines));
      const int truth = codeOfVoltage(0, 1500, volts);
      for (int code : codes)
        QVERIFY2(std::abs(code - truth) <= 1, qPrintable(QString("%1 V: %2 vs %3").arg(volts).arg(code).arg(truth)));
    }
    form->releaseInstrument();
  }
};

QTEST_MAIN(TestCalibration)
#include "test_calibration.moc"
