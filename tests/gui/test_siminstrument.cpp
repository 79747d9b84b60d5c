// The simulated instrument in the main window: connected from its menu
// command and panel, what an instrument's presence changes (status bar,
// calibration command, the channel table's ranges, the live voltmeter), the
// live pages reading it, and everything back as before once it is released.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "acquisition/siminstrument.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"
#include "acquisition/ui/siminstrumentpanel.h"
#include "app/ui/statuspanel.h"
#include "tests/support/mainform.h"
#include "view/ui/oscdraw.h"

class TestSimInstrument : public QObject {
  Q_OBJECT

  QStringList messages;

 private slots:
  void init() { collectMessages(messages); }

  void connectingAndReleasing() {
    auto form = shownMainWindow(Page::Channels, QSize(1200, 800));
    ChannelTableModel& table = form->channelTable->table();
    QCOMPARE(table.rangeCaptionOf(1), std::string());
    form->simInstrumentAction->trigger();
    QVERIFY(form->simPanel->isVisible());
    QCOMPARE(form->simPanel->infoLabel->text(), QString("Прибор не подключен."));
    form->simPanel->connectBox->click();

    QVERIFY(DevicePresent);
    QVERIFY(CurrentSource != nullptr);
    QCOMPARE(form->statusBarTag, 100);
    QCOMPARE(StatusGlyphPanel::versionText(RangeTable.version, RangeTable.build), std::string("1.02.7"));
    QCOMPARE(form->StatusPanel[0]->text(), QString("400000 Гц "));
    form->ComboBox1->setCurrentIndex(3);
    form->Timer1Timer();
    QCOMPARE(form->StatusPanel[0]->text(), QString("50000 Гц "));
    QVERIFY(form->N6->isVisible() && form->N6->isEnabled());
    QVERIFY(!form->oscPage->OSCFromFile->isChecked());
    QVERIFY(!form->motorPage->MtFromFile->isChecked());

    // The range column offers the instrument's ranges, each line only those
    // it can use: line 5 has no -1.5..1.5 V.
    QCOMPARE(table.rangeCaptionOf(5), std::string("0..15"));
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
      table.dblClick(2, 5);
      steps.push_back(table.range(5));
    }
    QCOMPARE(steps, (std::vector<int>{1, 3, 0, 1}));
    table.dblClick(2, 1);
    table.dblClick(2, 1);
    QCOMPARE(table.rangeCaptionOf(1), std::string("-1.50..1.50"));

    // The live voltmeter reads every line in its range.
    form->simPanel->voltsBox->setValue(1.0);
    QVERIFY(form->voltmeterStrip->isVisible());
    form->VoltMetrTimerUSBTimer();
    const SimulatedInstrument& sim = *form->simulatedInstrument();
    const double line1 = voltageOfCode(-150, 150, frontEndCode(-150, 150, sim.error(2, 1), 1.0));
    QCOMPARE(form->voltmeterLabels[0]->text(), QString("1: %1 В").arg(line1, 0, 'f', 2));
    const QString line2 = form->voltmeterLabels[1]->text();  // "2: 1.06 В": 0..15 V, within the front end's error
    QVERIFY2(std::abs(line2.mid(3, 4).toDouble() - 1.0) < 0.3, qPrintable(line2));

    form->simPanel->connectBox->click();
    QVERIFY(!DevicePresent);
    QVERIFY(CurrentSource == nullptr);
    QCOMPARE(form->statusBarTag, 0);
    QVERIFY(!form->N6->isVisible());
    QCOMPARE(table.rangeCaptionOf(1), std::string());
    QVERIFY(form->oscPage->OSCFromFile->isChecked());
    QVERIFY(form->motorPage->MtFromFile->isChecked());
    QVERIFY(!form->voltmeterStrip->isVisible());
    QCOMPARE(RangeTable.count, 0);
  }

  // The oscilloscope from the instrument: a scenario's channels set up from
  // the panel, triggered on the camshaft sensor's edge, screen after screen.
  void oscilloscopeRunsFromTheInstrument() {
    auto form = shownMainWindow(Page::Channels, QSize(1200, 800));
    form->simPanel->selectScenario("capa-ok");
    form->simPanel->connectBox->click();
    QTest::mouseClick(form->simPanel->setupChannelsButton, Qt::LeftButton);
    ChannelTableModel& table = form->channelTable->table();
    QVERIFY(table.enabled(1) && table.enabled(2) && table.enabled(3) && !table.enabled(4));
    QCOMPARE(table.rangeCaptionOf(1), std::string("-1.50..1.50"));
    QCOMPARE(table.rangeCaptionOf(3), std::string("0..150"));

    form->setPage(Page::Oscilloscope);
    OscilloscopePage& page = *form->oscPage;
    QCOMPARE(page.OscChannles->count(), 3);
    QVERIFY(page.OscInitBtn->isEnabled());
    page.ComboBox5->setCurrentText("200 ms");
    page.SetOSCScreenLength();
    page.OscInitBtnClick();
    QVERIFY(form->Running);
    QCOMPARE(page.Loop().channelOffsetBytes(), 1);
    // Triggered on the camshaft sensor (0.2 / 5 V) rising through 2.5 V.
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    page.OscChannles->setCurrentIndex(1);
    page.UPEdit->setText("2.5");
    std::vector<OscScreen> screens;
    page.Loop().onScreen = [&](const OscScreen& screen) {
      if (screen.triggered) screens.push_back(screen);
    };
    QTRY_VERIFY_WITH_TIMEOUT(screens.size() >= 2, 5000);
    QVERIFY(!page.Label46->isVisible());
    const OscModel& model = form->draw1->model;
    QCOMPARE(model.channelCount(), 3);
    QCOMPARE(model.freq(), 400000 / 3);
    page.OscInitBtnClick();
    QVERIFY(!form->Running);
    form->releaseInstrument();
  }

  // The motor tester from the instrument: the classic pair of g16a on lines
  // 1 and 2, the sync channel set up with it, cylinders and speed measured.
  void motorTesterRunsFromTheInstrument() {
    auto form = shownMainWindow(Page::Channels, QSize(1200, 800));
    form->simPanel->selectScenario("g16a");
    form->simPanel->connectBox->click();
    form->simPanel->setupChannelsButton->click();
    QCOMPARE(form->motorPage->CLSYNCCHBOX->currentText(), QString("2"));
    form->setPage(Page::MotorTester);
    MotorTesterPage& page = *form->motorPage;
    QVERIFY(!page.replaying());
    QVERIFY(page.MotorTestStart->isEnabled());
    page.MotorTestStartClick();
    QVERIFY(form->Running);
    QTRY_VERIFY_WITH_TIMEOUT(page.RPMLabel->text().toInt() > 0, 10000);
    const int rpm = page.RPMLabel->text().toInt();
    QVERIFY2(rpm > 700 && rpm < 900, qPrintable(page.RPMLabel->text()));
    form->releaseInstrument();  // stops the tester first
    QVERIFY(!form->Running);
    QVERIFY(page.replaying());
  }
};

QTEST_MAIN(TestSimInstrument)
#include "test_siminstrument.moc"
