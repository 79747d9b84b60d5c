// The main window's logic under the offscreen platform: opening, the time
// base and tick rules, the zoom history, the pages and closing.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/controls.h"
#include "app/mainUnit.h"
#include "app/userprompt.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/oscdraw.h"

namespace {

// 25,000 frames of two channels at 10,000 frames per second per channel.
std::string smallRecording(const TempDir& dir, const std::string& name = "rec.osd") {
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(25000).i32(20000);
  for (int f = 0; f < 25000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 7));
  const std::string path = dir.file(name);
  writeBytes(path, b.bytes);
  return path;
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

  QStringList messages;
  int questions = 0;

 private slots:
  void init() {
    messages.clear();
    questions = 0;
    userprompt::SetHandlers([this](const QString& text) { messages << text; },
                            [this](const QString&) {
                              ++questions;
                              return false;
                            });
  }

  void openingResetsTheRecorderPage() {
    TempDir dir;
    TForm1 form;
    form.resize(1000, 700);
    form.OpenFromCommand(QString::fromStdString(smallRecording(dir)));
    QVERIFY(messages.isEmpty());
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(form.windowTitle(), QString("Korvid (korvid.example.org) (rec.osd)"));
    QCOMPARE(form.StatusPanel[0]->text(), QString("10000  Гц"));
    QCOMPARE(form.StatusPanel[3]->text(), QString("2.50 сек"));
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 sec"));
    QCOMPARE(form.Recorder->YAxisTic->currentText(), QString("100"));
    QCOMPARE(form.draw->ScreenLengthMS(), 1000);
    QCOMPARE(form.draw->TicksTime, 1000);
    QCOMPARE(form.Recorder->ScrollBar1->maximum(), 15000);
    QVERIFY(form.SaveAction->isEnabled());

    form.OpenFromCommand(QString::fromStdString(dir.file("missing.osd")));
    QCOMPARE(messages.value(0), QString("Ошибка открытия файла 1"));
  }

  void channelSetFilesLeaveTheRecorderAlone() {
    TempDir dir;
    TForm1 form;
    form.OpenFromCommand(QString::fromStdString(smallRecording(dir)));
    RecBytes set;
    set.u8(231).descriptor(230, 3, "set", 1, 0, 1500, 9, "").u8(0).i32(100000);
    writeBytes(dir.file("lines.osc"), set.bytes);
    form.OpenFromCommand(QString::fromStdString(dir.file("lines.osc")));
    QCOMPARE(form.draw->model.IdList(), std::string("1,2"));
    QVERIFY(messages.isEmpty());
  }

  void timePerScreenAndTickRules() {
    TempDir dir;
    TForm1 form;
    form.OpenFromCommand(QString::fromStdString(smallRecording(dir)));
    struct Case {
      QString screen, tickBefore, tickAfter;
      int screenMs;
    } cases[] = {
        {"100 ms", "1", "10", 100}, {"5 ms", "1", "1", 5}, {"10 ms", "0.4", "1.00", 10}, {"0.5 sec", "50", "50", 500},
    };
    for (const auto& c : cases) {
      form.Recorder->YAxisTic->setCurrentText(c.tickBefore);
      form.Recorder->MySuperEdit1->setCurrentText(c.screen);
      form.Recorder->MySuperEdit1Change();
      QCOMPARE(form.draw->ScreenLengthMS(), c.screenMs);
      QCOMPARE(form.Recorder->YAxisTic->currentText(), c.tickAfter);
    }
    form.Recorder->MySuperEdit1->setCurrentText("скоро");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(messages.value(0), QString("Ошибка при задании развертки"));
    QCOMPARE(form.draw->ScreenLengthMS(), 1);
    form.Recorder->MySuperEdit1->setCurrentText("0 ms");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 ms"));

    form.Recorder->YAxisTic->setCurrentText("x");
    form.Recorder->YAxisTicChange();
    QCOMPARE(messages.value(1), QString("Введите длину разверки правильно"));
    form.Recorder->YAxisTic->setCurrentText("0");
    form.Recorder->YAxisTicChange();
    QCOMPARE(form.Recorder->YAxisTic->currentText(), QString("2"));
    form.Recorder->YAxisTic->setCurrentText("?");
    form.Recorder->MySuperEdit1->setCurrentText("1 sec");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(messages.value(2), QString("Введите шкалу разверки правильно"));
  }

  void zoomHistoryGoesBack() {
    TempDir dir;
    TForm1 form;
    form.OpenFromCommand(QString::fromStdString(smallRecording(dir)));
    form.Recorder->zoomBack();  // empty: nothing happens
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 sec"));
    form.Recorder->zoomTo(5000, 200, 0);
    QCOMPARE(form.draw->position(), int64_t(5000));
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("200 ms"));
    QCOMPARE(form.draw->ScreenLengthMS(), 200);
    for (int i = 1; i <= 5; ++i) form.Recorder->zoomTo(5000 + i * 100, 100 - i * 10, 0);
    QCOMPARE(form.Recorder->zoomHistory.Count(), size_t(5));
    QCOMPARE(form.Recorder->zoomHistory.Entries().front().screenText, std::string("200 ms"));  // "1 sec" dropped
    form.Recorder->zoomBack();
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("60 ms"));
    QCOMPARE(form.draw->position(), int64_t(5400));
    form.Recorder->zoomTo(100, 10, 8);  // Ctrl: a zoom window, not the recorder
    QCOMPARE(form.Recorder->zoomHistory.Count(), size_t(4));
  }

  void pagesShowRecorderToolsOnlyOnTheRecorder() {
    TForm1 form;
    QWidget tool;
    form.RegisterRecorderToolWindow(&tool);
    form.SetPage(Page::Recorder);
    QVERIFY(tool.isVisible());
    QCOMPARE(form.voltmeter.Count(), 1);
    form.SetPage(Page::MotorTester);
    QVERIFY(!tool.isVisible());
    QCOMPARE(form.voltmeter.Count(), 0);
    form.SetPage(Page::Recorder);
    QVERIFY(tool.isVisible());
  }

  void playbackNeedsAFile() {
    TempDir dir;
    TForm1 form;
    form.Recorder->SpeedButton5->setChecked(true);
    form.Recorder->SpeedButton5Click();
    QVERIFY(!form.Recorder->SpeedButton5->isChecked());
    form.OpenFromCommand(QString::fromStdString(smallRecording(dir)));
    form.Recorder->SpeedButton5->setChecked(true);
    form.Recorder->SpeedButton5Click();
    QVERIFY(form.Recorder->Timer5.isActive());
    const int before = form.Recorder->ScrollBar1->value();
    form.Recorder->Timer5Timer();
    QCOMPARE(int64_t(form.Recorder->ScrollBar1->value()), before + form.Recorder->PlaybackStep);
    QCOMPARE(form.draw->position(), int64_t(form.Recorder->ScrollBar1->value()));
  }

  void settingsSurviveARestart() {
    {
      TForm1 form;
      form.findChild<QLineEdit*>("USBDelayEdit")->setText("25");
      form.show();
      form.close();
    }
    TForm1 again;
    QCOMPARE(again.findChild<QLineEdit*>("USBDelayEdit")->text(), QString("25"));
    again.findChild<QLineEdit*>("USBDelayEdit")->setText("10");
    again.show();
    again.close();
  }

  void closingAsksOnlyAboutUnsavedRecordings() {
    TForm1 form;
    form.show();
    form.close();
    QCOMPARE(questions, 0);
    TForm1 second;
    second.show();
    second.RecordingSaved = false;
    second.close();
    QCOMPARE(questions, 1);
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
