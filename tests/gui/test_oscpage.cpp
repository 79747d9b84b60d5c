// The oscilloscope page under the offscreen platform: replaying a
// demonstration recording, the edge's place on every screen (through the
// headless path), the ways the loop stops, and the page's messages.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

#include "acquisition/device.h"
#include "app/appfiles.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/oscheadless.h"
#include "acquisition/ui/oscpage.h"
#include "common/ui/userprompt.h"
#include "tests/support/failinginstrument.h"
#include "tests/support/mainform.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

QString demo(const char* name) { return QString::fromStdString(demoFile(name)); }

QColor qcolor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The first plot column where channel `id` is drawn at the height of raw
// code `level`: where its trace crosses the trigger level (the level's own
// dashed line, in the channel's colour, is left out).
int crossingColumn(ToscDrawWindow& view, int id, uint8_t level) {
  const int lineChannel = view.triggerLineChannel(), lineCode = view.triggerLineCode();
  view.setTriggerLevelLine(-1, 0);
  const QImage picture = view.picture();
  view.setTriggerLevelLine(lineChannel, lineCode);
  const int position = view.model.positionOfId(id);
  const TChannelRecord& ch = *view.model.channelById(id);
  const int y = view.model.BaseY[size_t(position)] - ch.YLookup[level];
  for (int x = view.plotLeft() + 1; x <= view.plotLeft() + view.plotWidth(); ++x)
    if (picture.pixelColor(x, y) == qcolor(ch.Color)) return x;
  return -1;
}

// Whether the trace of channel `id` is drawn in column x (the trigger line
// left out).
bool columnHasTrace(ToscDrawWindow& view, int id, int x) {
  const int lineChannel = view.triggerLineChannel(), lineCode = view.triggerLineCode();
  view.setTriggerLevelLine(-1, 0);
  const QImage picture = view.picture();
  view.setTriggerLevelLine(lineChannel, lineCode);
  const TChannelRecord& ch = *view.model.channelById(id);
  for (int y = ch.BandTop; y <= ch.BandBottom; ++y)
    if (picture.pixelColor(x, y) == qcolor(ch.Color)) return true;
  return false;
}


}  // namespace

class TestOscPage : public QObject {
  Q_OBJECT

  QStringList messages;

  // The main window on the oscilloscope page, replaying `file`.
  std::unique_ptr<TForm1> replayForm(const QString& file) {
    auto form = shownMainWindow(Page::Oscilloscope, QSize(1200, 800));
    form->oscPage->chooseReplayFile = [file] { return file; };
    return form;
  }

 private slots:
  void init() { collectMessages(messages); }

  // On Capa_ok.osd triggered on channel 2 every screen shows the edge in
  // the same pixel column, with and without centring.
  void theEdgeStaysInItsColumn() {
    for (bool centre : {false, true}) {
      ScopeOptions options;
      options.file = demo("Capa_ok.osd").toStdString();
      options.channelId = 2;
      options.levelVolts = 2.5;
      options.centre = centre;
      options.screens = 12;
      options.width = 1070;  // 1000 plot columns
      options.height = 600;
      const uint8_t level = uint8_t(triggerLevelForReplay(0, 1500, options.levelVolts).code);
      QList<int> columns;
      int plotLeft = 0;
      runScope(options, [&](const OscScreen&, ToscDrawWindow& view) {
        columns << crossingColumn(view, 2, level);
        plotLeft = view.plotLeft();
      });
      QCOMPARE(columns.size(), 12);
      for (int column : columns) QCOMPARE(column, columns[0]);
      // The edge opens the screen (2 columns clear of the axis line), or lies
      // in its middle; the drawn line passes the level within a column of
      // the crossing.
      const int expected = plotLeft + (centre ? 500 : 2);
      QVERIFY2(std::abs(columns[0] - expected) <= 1, qPrintable(QString::number(columns[0])));
    }
  }

  // At the shortest time bases (a frame every 12 columns) the trace still
  // spans the plot from its left to its right edge.
  void shortTimeBasesFillThePlot() {
    for (int32_t ms : {1, 2}) {
      for (bool centre : {false, true}) {
        ScopeOptions options;
        options.file = demo("Capa_ok.osd").toStdString();
        options.channelId = 2;
        options.levelVolts = 2.5;
        options.centre = centre;
        options.screenMs = ms;
        options.screens = 3;
        options.width = 1270;
        options.height = 500;
        int screens = 0;
        runScope(options, [&](const OscScreen&, ToscDrawWindow& view) {
          ++screens;
          const int left = view.plotLeft(), right = left + view.plotWidth();
          QVERIFY2(columnHasTrace(view, 2, left + 1), qPrintable(QString("%1 ms, left").arg(ms)));
          // (the edge column itself carries the last tick's grid line)
          QVERIFY2(columnHasTrace(view, 2, right - 1), qPrintable(QString("%1 ms, right").arg(ms)));
          QVERIFY(!columnHasTrace(view, 2, right + 2));  // and stops there
        });
        QCOMPARE(screens, 3);
      }
    }
  }

  void replayRunsUntilTheButtonStopsIt() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    QVERIFY(page.OSCFromFile->isChecked());  // no instrument on this platform
    QVERIFY(page.OscInitBtn->isEnabled());
    QVERIFY(page.OSCPlus->isEnabled());
    QTest::mouseClick(page.OscInitBtn, Qt::LeftButton);
    QVERIFY(form->Running);
    QCOMPARE(page.OscInitBtn->text(), QString("Стоп"));
    QCOMPARE(page.ExtraDelay, 80);
    QCOMPARE(page.OscChannles->count(), 3);
    page.OscChannles->setCurrentIndex(1);
    page.UPEdit->setText("2,5");
    QVERIFY(page.TriggerArmed);
    QCOMPARE(int(page.TriggerLevel), 212);
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    QVERIFY(page.CentreSinx->isEnabled());
    QTRY_VERIFY(page.Loop().screensDrawn() >= 3);
    QVERIFY(page.Loop().TriggerPos() > 0);
    QVERIFY(page.ScrollBar13->isVisibleTo(&page));
    QVERIFY(page.ScrollBar13->value() > 0);

    QTest::mouseClick(page.OSCPlus, Qt::LeftButton);
    QCOMPARE(page.ExtraDelay, 75);
    QTest::mouseClick(page.OSCMinus, Qt::LeftButton);
    QTest::mouseClick(page.OSCMinus, Qt::LeftButton);
    QCOMPARE(page.ExtraDelay, 85);

    // The click is handled between two steps: the loop stops at once.
    QTest::mouseClick(page.OscInitBtn, Qt::LeftButton);
    QVERIFY(!form->Running);
    QVERIFY(!page.Loop().Running());
    QCOMPARE(page.OscInitBtn->text(), QString("Запуск"));
    QVERIFY(!page.SynxBtn->isChecked());  // the start button releases the trigger
    const int64_t drawn = page.Loop().screensDrawn();
    QTest::qWait(100);
    QCOMPARE(page.Loop().screensDrawn(), drawn);
    QVERIFY(messages.isEmpty());
  }

  // A level typed before the start arms the trigger as soon as the list of
  // channels is filled; the trigger channel shows the level line.
  void aLevelTypedBeforeTheStartArmsTheTrigger() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    page.UPEdit->setText("0,5");
    QVERIFY(!page.TriggerArmed);  // no channels yet
    page.OscInitBtnClick();
    QVERIFY(form->Running);
    page.SynxBtn->setChecked(true);
    page.SynhBoxClick();
    QVERIFY(page.TriggerArmed);
    QCOMPARE(page.OscChannles->currentText(), QString("1"));  // range -1.50..1.50 V
    QCOMPARE(int(page.TriggerLevel), triggerLevelForReplay(-150, 150, 0.5).code);
    QVERIFY(page.Loop().settings.triggered);
    QCOMPARE(form->draw1->triggerLineChannel(), 1);
    QVERIFY(form->draw1->triggerLineY() > 0);
    QTRY_VERIFY(page.Loop().screensDrawn() >= 2);
    QVERIFY(page.Loop().TriggerPos() > 0);
    page.StopOscilloscope();
  }

  // A level outside the channel's range is used at its edge, and the status
  // bar says so.
  void aLevelOutsideTheRangeIsReported() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    page.OscInitBtnClick();
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    page.OscChannles->setCurrentIndex(1);  // 0..15 V
    page.UPEdit->setText("20");
    QVERIFY(page.TriggerArmed);
    QCOMPARE(int(page.TriggerLevel), 0);
    QVERIFY(form->StatusPanel[2]->text().contains("вне диапазона"));
    QCOMPARE(form->draw1->triggerLineChannel(), 2);
    page.UPEdit->setText("2,5");
    QCOMPARE(form->StatusPanel[2]->text(), QString());
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);  // trigger off: no line
    QCOMPARE(form->draw1->triggerLineChannel(), -1);
    page.StopOscilloscope();
  }

  // After Stop the picture stays where it was, whatever redraws it.
  void aStoppedScreenStays() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    page.OscInitBtnClick();
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    page.OscChannles->setCurrentIndex(1);
    page.UPEdit->setText("2,5");
    QTRY_VERIFY(page.Loop().screensDrawn() >= 3);
    QTest::mouseClick(page.OscInitBtn, Qt::LeftButton);
    QVERIFY(!form->Running);
    ToscDrawWindow& view = *form->draw1;
    const double shift = view.liveShiftFrames();
    const int64_t frame = view.pass.frameAtColumn(view.plotLeft() + view.plotWidth() / 2);
    const int64_t column = view.pass.columnOfFrame(frame);
    view.autoSizeChannels();
    QCOMPARE(view.liveShiftFrames(), shift);
    QCOMPARE(view.pass.columnOfFrame(frame), column);
    // The same time on the screen after a resize: the same share of the plot.
    const double before = double(column - view.plotLeft()) / view.plotWidth();
    const int width = view.width();
    form->resize(1000, 700);
    QTRY_VERIFY(view.width() < width);
    const double after = double(view.pass.columnOfFrame(frame) - view.plotLeft()) / view.plotWidth();
    QVERIFY2(std::abs(before - after) < 0.01, qPrintable(QString("%1 %2").arg(before).arg(after)));
  }

  void rollsFromOneSecond() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    for (const char* text : {"7 ms", "20 ms", "2 sec"}) {
      page.ComboBox5->setCurrentText(text);
      page.SetOSCScreenLength();
      // The grid the headless command gives the same screen.
      QCOMPARE(form->draw1->TicksTime, gridTicksTime(form->draw1->ScreenLengthMS()));
    }
    QCOMPARE(page.ComboBox2->currentText(), QString("400"));
    QCOMPARE(form->draw1->TicksTime, 4000);
    page.OscInitBtnClick();
    QTRY_VERIFY(form->draw1->RollWrapped || form->draw1->RollEnd > 100000);
    QVERIFY(page.Loop().rollMode());
    QVERIFY(form->draw1->rollMode);
    QCOMPARE(form->draw1->rollRingBytes, int64_t(600000));
    page.StopOscilloscope();
  }

  void f5AndLeavingThePageStopIt() {
    auto form = replayForm(demo("Capa_ok.osd"));
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(form->Running);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(!form->Running);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QTRY_VERIFY(form->oscPage->Loop().screensDrawn() > 0);
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(!form->Running);
    QVERIFY(!form->oscPage->Loop().Running());
  }

  void closingWhileRunning() {
    auto form = replayForm(demo("Capa_ok.osd"));
    form->oscPage->OscInitBtnClick();
    QTRY_VERIFY(form->oscPage->Loop().screensDrawn() > 0);
    form.reset();
    QTest::qWait(50);  // no step of a page that is gone
  }

  void onlyRecordingsReplay() {
    TempDir dir;
    RecBytes old;
    old.u8(1).descriptor(0, 1, "old", 1, 0, 0, 0, "").i32(1000).i32(10).i32(1000).fill(10, 7);
    writeBytes(dir.file("old.osd"), old.bytes);
    writeBytes(dir.file("notes.txt"), std::vector<uint8_t>(200, 'x'));
    for (const char* name : {"old.osd", "notes.txt"}) {
      messages.clear();
      auto form = replayForm(QString::fromStdString(dir.file(name)));
      form->oscPage->OscInitBtnClick();
      QCOMPARE(messages, QStringList{"Тут открываются файлы только Korvid"});
      QVERIFY(!form->Running);
      QVERIFY(!form->oscPage->OscInitBtn->isChecked());
      QCOMPARE(form->draw1->model.channelCount(), 0);
    }
    auto form = replayForm(QString());  // the dialog cancelled
    form->oscPage->OscInitBtnClick();
    QVERIFY(!form->Running);
    QVERIFY(CurrentSource == nullptr);
  }

  void settingsThatAreNotNumbers() {
    auto form = replayForm(demo("Capa_ok.osd"));
    form->USBDelayEdit->setText("десять");
    form->oscPage->OscInitBtnClick();
    QCOMPARE(messages, QStringList{"«десять» — не целое число"});
    QVERIFY(!form->Running);
    form->USBDelayEdit->setText("10");
    form->USBBufferSize->setText("32k");
    form->oscPage->OscInitBtnClick();
    QCOMPARE(messages.value(1), QString("«32k» — не целое число"));
    QVERIFY(!form->Running);

    form->oscPage->ComboBox5->setCurrentText("скоро");
    form->oscPage->SetOSCScreenLength();
    QCOMPARE(messages.value(2), QString("Ошибка при задании развертки"));
    QCOMPARE(form->draw1->ScreenLengthMS(), 1);
    // A zero shows what applies.
    form->oscPage->ComboBox5->setCurrentText("2 sec");
    form->oscPage->SetOSCScreenLength();
    form->oscPage->ComboBox5->setCurrentText("0 sec");
    form->oscPage->SetOSCScreenLength();
    QCOMPARE(form->draw1->ScreenLengthMS(), 1);
    QCOMPARE(form->oscPage->ComboBox5->currentText(), QString("1 ms"));
  }

  void triggerButtonEnablesItsOptions() {
    auto form = replayForm(demo("Capa_ok.osd"));
    OscilloscopePage& page = *form->oscPage;
    for (QWidget* w : std::initializer_list<QWidget*>{page.drCenter, page.CentreSinx, page.UPRise, page.DownRise,
                                                      page.OscChannles})
      QVERIFY(!w->isEnabled());
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    QVERIFY(page.drCenter->isEnabled());
    QTest::mouseClick(page.drCenter, Qt::LeftButton);
    QVERIFY(page.drCenter->isChecked());
    QTest::mouseClick(page.SynxBtn, Qt::LeftButton);
    QVERIFY(!page.drCenter->isEnabled());
    QVERIFY(!page.drCenter->isChecked());
    QTest::mouseClick(page.allcenter, Qt::LeftButton);
    QVERIFY(form->draw1->OverlayMode());
  }

  void instrumentFailuresStopTheLoop() {
    for (bool throws : {true, false}) {
      connectFailingInstrument(throws);
      QVERIFY(DevicePresent);
      auto form = std::make_unique<TForm1>();
      form->show();
      form->channelTable->table().dblClick(0, 2);
      form->channelTable->table().dblClick(0, 5);
      form->PageControl1->setCurrentIndex(2);
      OscilloscopePage& page = *form->oscPage;
      page.OSCFromFile->setChecked(false);
      page.OSCFromFileClick();
      QCOMPARE(page.OscChannles->count(), 2);
      QVERIFY(page.OscInitBtn->isEnabled());
      QVERIFY(!page.OSCPlus->isEnabled());
      page.OscInitBtnClick();
      QVERIFY(form->Running);
      QCOMPARE(page.Loop().channelOffsetBytes(), 1);
      QTRY_VERIFY(!form->Running);
      QCOMPARE(form->StatusPanel[2]->text(), throws ? QString("Ошибка 00010") : QString());
      setInstrument(nullptr);
    }
  }
};

QTEST_MAIN(TestOscPage)
#include "test_oscpage.moc"
