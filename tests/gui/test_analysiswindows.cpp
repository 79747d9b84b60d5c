// The statistics table and the calculator through their controls
// (offscreen).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include "tests/support/shownrecording.h"
#include "tools/ui/STATFRM.h"
#include "tools/ui/calcfrm.h"
#include "view/ui/oscdraw.h"

namespace {

// Channel 1 a ramp over the first screen (codes 50 up), channel 2 flat.
std::string statRecording(const TempDir& dir) {
  std::vector<uint8_t> ramp(20000, 150), flat(20000, 100);
  for (size_t f = 0; f < 10000; ++f) ramp[f] = uint8_t(50 + f / 100);
  writeRecording(dir.file("s.osd"), {ramp, flat}, 10000, 1000);
  return dir.file("s.osd");
}

}  // namespace

class TestAnalysisWindows : public QObject {
  Q_OBJECT

  TempDir dir;

 private slots:
  void statisticsTableOnThePanel() {
    ToscDrawWindow view;
    view.resize(1070, 400);  // 1000 plot columns, ten frames each on a second's screen
    view.readRecording(statRecording(dir), kShowRecording);
    view.picture();
    QWidget panel;
    TForm3 form;
    form.update();  // nothing before the set-up
    QVERIFY(!form.ready);
    form.setUp(&view, &panel);
    QTableWidget* grid = form.rzStringGrid1;
    QCOMPARE(grid->parentWidget(), &panel);
    QCOMPARE(grid->pos(), QPoint(476, 8));
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(0, 1)->text(), QString("1"));
    QCOMPARE(grid->item(0, 2)->text(), QString("2"));
    QCOMPARE(grid->item(1, 0)->text(), QString("min"));
    QCOMPARE(grid->item(2, 0)->text(), QString("max"));
    QCOMPARE(grid->width(), 3 * 30 + 10);
    // A panel too narrow for its place moves the grid left as far as it
    // needs to be seen whole, never past the panel's left edge.
    panel.show();
    for (const auto& [panelWidth, left] : {std::pair{400, 400 - 100}, {60, 0}, {1000, 476}}) {
      panel.resize(panelWidth, 60);
      QCOMPARE(grid->pos(), QPoint(left, 8));
    }

    // The visible plot: codes 50..149 on the ramp, and 150 at the frame on
    // the plot's right edge.
    form.update();
    QCOMPARE(grid->item(1, 1)->text(), QString::fromStdString(view.model.valueTextOf(0, 150)));
    QCOMPARE(grid->item(2, 1)->text(), QString::fromStdString(view.model.valueTextOf(0, 50)));
    QCOMPARE(grid->item(1, 2)->text(), grid->item(2, 2)->text());  // flat: the same text
    // Every figure is whole in its column, and the grid is as wide as its
    // columns: a coil's range gives figures such as "-1234.56".
    view.model.channelById(2)->MinValue = -150000;
    view.model.channelById(2)->MaxValue = 150000;
    form.update();
    // An item view keeps a margin either side of a cell's text.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      columns += grid->columnWidth(c);
      for (int r = 1; r < 3; ++r)
        QVERIFY2(grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()) + margins <= grid->columnWidth(c),
                 qPrintable(grid->item(r, c)->text()));
    }
    QCOMPARE(grid->width(), columns + 10);

    // Between the base markers, once they are shown: columns 100..200 hold
    // frames 995..2004 (the nearest column), codes 59..70.
    view.model.baseMarkers[0]->position = view.plotLeft() + 200;
    view.model.baseMarkers[1]->position = view.plotLeft() + 100;
    form.update();
    QCOMPARE(grid->item(2, 1)->text(), QString::fromStdString(view.model.valueTextOf(0, 50)));
    view.setBaseMarkersVisible(true);
    form.update();
    QCOMPARE(grid->item(2, 1)->text(), QString::fromStdString(view.model.valueTextOf(0, 59)));
    QCOMPARE(grid->item(1, 1)->text(), QString::fromStdString(view.model.valueTextOf(0, 70)));

    // The selected channel's column stands out.
    form.panelColor = QColor(Qt::lightGray);
    view.selectChannel(2);
    form.update();
    QCOMPARE(grid->item(1, 1)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(grid->item(1, 2)->background().color(), QToolTip::palette().color(QPalette::ToolTipBase));

    form.clear();
    QVERIFY(!form.ready);
    QVERIFY(grid->isHidden());
  }

  void calculatorOverLiveReadouts() {
    ToscDrawWindow scope;
    scope.readRecording(statRecording(dir), kShowRecording);
    scope.model.channelById(1)->Frequency = 12.5;
    scope.model.channelById(2)->Period = 2000;  // 20 ms in 10 us
    Tcalcform form(&scope);
    form.show();
    form.ComboBox1->setCurrentIndex(3);
    QCOMPARE(form.Timer1.interval(), 100);  // "10 раз в секунду"
    form.Edit1->setText("ch1Freq*60");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(form.Timer1.isActive());
    QCOMPARE(form.Button1->text(), QString("Стоп"));
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->text(), QString("750.00"), 1000);
    // The readout moves on: so does the result, at the next tick.
    scope.model.channelById(1)->Frequency = 13;
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->text(), QString("780.00"), 1000);
    form.Edit2->setText("0.0 об/мин");
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->text(), QString("780.0 об/мин"), 1000);

    // A formula that does not evaluate leaves the last result.
    form.Edit1->setText("ch1Freq*");
    QTest::qWait(250);
    QCOMPARE(form.Label3->text(), QString("780.0 об/мин"));
    // A channel the oscilloscope does not have.
    form.Edit1->setText("ch3Freq+1");
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->text(), QString("Ошибка!"), 1000);
    form.Edit1->setText("ch2Duration");
    form.Edit2->setText("0.000");
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->text(), QString("20.000"), 1000);

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(!form.Timer1.isActive());
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.reset();  // leaving the page: stopped and hidden
    QVERIFY(!form.Timer1.isActive());
    QVERIFY(form.isHidden());
    form.show();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.close();
    QVERIFY(!form.Timer1.isActive());
  }
};

QTEST_MAIN(TestAnalysisWindows)
#include "test_analysiswindows.moc"
