// The recorder page as the user drives it: typing into the time-base boxes
// (one entry, one run of the handler, no completion, nothing joins the
// lists), the numeric keypad, the vertical scroll bar and the fit button.
// The message boxes are the real ones, answered by clicking their buttons.
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "common/ui/controls.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/oscpage.h"
#include "common/ui/userprompt.h"
#include "tests/gui/messageboxes.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// `channels` channels of 10,000 frames at 10,000 frames per second.
std::string recordingWithChannels(const TempDir& dir, int channels) {
  RecBytes b;
  b.u8(uint8_t(240 + channels));  // version 240, channel count in the head byte
  for (int id = 1; id <= channels; ++id) b.descriptor(240, uint8_t(id), "канал " + std::to_string(id), 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(10000).i32(10000 * channels);  // no markers, block, length, total rate
  for (int f = 0; f < 10000; ++f)
    for (int c = 0; c < channels; ++c) b.u8(uint8_t(f + c * 30));
  const std::string path = dir.file("rec" + std::to_string(channels) + ".osd");
  writeBytes(path, b.bytes);
  return path;
}

// Replaces the box's text as a person does: click into it, select all,
// type, then Return (or `finish`). The keys go where the keyboard sends
// them, to the widget with the focus. The offscreen platform gives no
// window the focus back when a message box closes; a window manager would.
void typeInto(QComboBox* box, const QString& text, Qt::Key finish = Qt::Key_Return) {
  QApplication::setActiveWindow(box->window());
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus == box || focus == box->lineEdit());
  QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(focus, text);
  QTest::keyClick(focus, finish);
}

void keypad(QWidget* target, Qt::Key key) { QTest::keyClick(target, key, Qt::KeypadModifier); }

struct ShownForm {
  TForm1 form;
  explicit ShownForm(QSize size = {1280, 800}) {
    form.resize(size);
    form.show();
    activate();
  }
  // The offscreen platform gives no window the focus back when a message
  // box closes; a window manager would.
  void activate() {
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form)) qWarning("the main window did not become active");
  }
};

}  // namespace

class TestRecorderPage : public QObject {
  Q_OBJECT

 private slots:
  void init() { userprompt::setHandlers(nullptr, nullptr); }

  void eachEntryRunsTheHandlerOnce_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("time per screen") << int(Page::Recorder) << "MySuperEdit1" << "abc"
                                     << "Ошибка при задании развертки";
    QTest::newRow("tick") << int(Page::Recorder) << "YAxisTic" << "x" << "Введите длину разверки правильно";
    QTest::newRow("oscilloscope time per screen")
        << int(Page::Oscilloscope) << "ComboBox5" << "abc" << "Ошибка при задании развертки";
    QTest::newRow("oscilloscope grid") << int(Page::Oscilloscope) << "ComboBox2" << "999999999"
                                       << "Введите длину разверки правильно";
  }
  void eachEntryRunsTheHandlerOnce() {
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ShownForm shown;
    TForm1& form = shown.form;
    form.setPage(Page(page));
    auto* entry = form.findChild<EntryBox*>(box);
    QVERIFY(entry);
    MessageBoxAnswerer boxes;
    typeInto(entry, typed);
    QCOMPARE(boxes.texts, QStringList{message});
    // Leaving the box after the entry is no second entry.
    QApplication::setActiveWindow(&form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!entry->hasFocus());
    QCOMPARE(boxes.texts, QStringList{message});
    // Leaving it with a new text is one.
    typeInto(entry, typed + typed, Qt::Key_Tab);
    QVERIFY(!entry->hasFocus());
    QCOMPARE(boxes.texts, (QStringList{message, message}));
  }

  void aTickTheTimeBaseCannotReadIsReportedOnce() {
    ShownForm shown;
    RecorderPage& page = *shown.form.Recorder;
    MessageBoxAnswerer boxes;
    typeInto(page.YAxisTic, "?");
    typeInto(page.MySuperEdit1, "2 sec");
    QTRY_COMPARE(boxes.texts, (QStringList{"Введите длину разверки правильно", "Введите шкалу разверки правильно"}));
  }

  // Entering a time base draws the recording once, whichever key ends the
  // entry: the picture is the same after one pass as after four.
  void enteringATimeBaseDrawsOnce_data() {
    QTest::addColumn<int>("finish");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
  }
  void enteringATimeBaseDrawsOnce() {
    QFETCH(int, finish);
    TempDir dir;
    ShownForm shown;
    TForm1& form = shown.form;
    form.openFromCommand(QString::fromStdString(recordingWithChannels(dir, 2)));
    RecorderPage& page = *form.Recorder;
    const int before = form.draw->pass.passCount();
    typeInto(page.MySuperEdit1, "200 ms", Qt::Key(finish));
    QCOMPARE(form.draw->ScreenLengthMS(), 200);
    QCOMPARE(form.draw->pass.passCount(), before + 1);
  }

  void typedTextNeverJoinsTheLists() {
    TempDir dir;
    ShownForm shown;
    TForm1& form = shown.form;
    form.openFromCommand(QString::fromStdString(recordingWithChannels(dir, 2)));
    RecorderPage& page = *form.Recorder;
    const int screens = page.MySuperEdit1->count(), ticks = page.YAxisTic->count();
    MessageBoxAnswerer boxes;
    typeInto(page.MySuperEdit1, "200 sec");
    typeInto(page.MySuperEdit1, "abc");
    typeInto(page.MySuperEdit1, "0.5 sec");
    typeInto(page.YAxisTic, "70");
    QCOMPARE(page.MySuperEdit1->count(), screens);
    QCOMPARE(page.YAxisTic->count(), ticks);
    QCOMPARE(page.MySuperEdit1->findText("abc"), -1);
    QCOMPARE(page.MySuperEdit1->findText("0.5 sec"), -1);
    QCOMPARE(page.YAxisTic->findText("70"), -1);

    // The keypad steps through the list only: from its last item nowhere,
    // from a typed text that is no item nowhere either.
    typeInto(page.MySuperEdit1, "200 sec");
    shown.activate();
    form.draw->setFocus();
    keypad(form.draw, Qt::Key_Plus);
    QCOMPARE(page.MySuperEdit1->currentText(), QString("200 sec"));
    keypad(form.draw, Qt::Key_Minus);
    QCOMPARE(page.MySuperEdit1->currentText(), QString("100 sec"));
    QCOMPARE(form.draw->ScreenLengthMS(), 100000);
    typeInto(page.MySuperEdit1, "0.5 sec");
    shown.activate();
    form.draw->setFocus();
    keypad(form.draw, Qt::Key_Plus);
    QCOMPARE(page.MySuperEdit1->currentText(), QString("0.5 sec"));
    QCOMPARE(boxes.texts, QStringList{"Ошибка при задании развертки"});
  }

  void typedTextIsNotCompleted_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    // A tick of 0 is replaced by 2, which applies; completion would have
    // made it 0.1.
    QTest::newRow("tick of zero") << "YAxisTic" << "0" << "2" << QStringList{};
    // A number without its unit does not read; completion would have made it "1 ms".
    QTest::newRow("time without a unit") << "MySuperEdit1" << "1" << "1" << QStringList{"Ошибка при задании развертки"};
  }
  void typedTextIsNotCompleted() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    ShownForm form;
    auto* entry = form.form.Recorder->findChild<EntryBox*>(box);
    MessageBoxAnswerer boxes;
    typeInto(entry, typed);
    QCOMPARE(entry->currentText(), shown);
    QCOMPARE(boxes.texts, messages);
    if (box == "YAxisTic") QCOMPARE(form.form.draw->TicksTime, 20);  // the grid of the "2" shown
  }

  void verticalBarOnlyWhenTheBandsDoNotFit_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<QSize>("window");
    for (int channels : {2, 3, 7})
      for (QSize window : {QSize(1280, 800), QSize(800, 600)})
        QTest::addRow("%d channels, %dx%d", channels, window.width(), window.height()) << channels << window;
  }
  void verticalBarOnlyWhenTheBandsDoNotFit() {
    QFETCH(int, channels);
    QFETCH(QSize, window);
    TempDir dir;
    ShownForm shown(window);
    TForm1& form = shown.form;
    MessageBoxAnswerer boxes;
    form.openFromCommand(QString::fromStdString(recordingWithChannels(dir, channels)));
    QCOMPARE(boxes.texts, QStringList{});
    RecorderPage& page = *form.Recorder;
    // Opening resizes panels under the view (the statistics grid); the fit
    // must hold once the window has settled.
    QTest::qWait(50);
    QVERIFY(!page.ScrollBar2->isVisible());

    // A lower window leaves the bands taller than the view: now it scrolls.
    form.resize(window.width(), window.height() - 200);
    QTRY_VERIFY(page.ScrollBar2->isVisible());
    QTest::mouseClick(page.ScrollBar2, Qt::LeftButton, Qt::NoModifier,
                      QPoint(page.ScrollBar2->width() / 2, page.ScrollBar2->height() - 30));
    QVERIFY(page.ScrollBar2->value() > 0);
    QCOMPARE(form.draw->model.LayoutTop, -page.ScrollBar2->value());

    // Fitting the heights makes them fit and takes the bands back to the top.
    QTest::mouseClick(page.AutoSizeBtn, Qt::LeftButton);
    QVERIFY(!page.ScrollBar2->isVisible());
    QCOMPARE(form.draw->model.LayoutTop, 0);
  }

  // A held over the view tracks amplitudes until it is released, wherever
  // the focus went meanwhile; an "a" typed into a box does not switch off
  // tracking that the button switched on.
  void amplitudeKeyHoldsOnlyWhatItStarted() {
    TempDir dir;
    ShownForm shown;
    TForm1& form = shown.form;
    form.openFromCommand(QString::fromStdString(recordingWithChannels(dir, 2)));
    RecorderPage& page = *form.Recorder;

    form.draw->setFocus();
    QTest::keyPress(form.draw, Qt::Key_A);
    QVERIFY(page.SpeedButton1->isChecked() && form.draw->TrackMVoltage);
    page.MySuperEdit1->setFocus();
    QTest::keyRelease(page.MySuperEdit1, Qt::Key_A);
    QVERIFY(!page.SpeedButton1->isChecked() && !form.draw->TrackMVoltage);

    QTest::mouseClick(page.SpeedButton1, Qt::LeftButton);
    QVERIFY(form.draw->TrackMVoltage);
    MessageBoxAnswerer boxes;  // "abc" is no tick: its message is answered
    typeInto(page.YAxisTic, "abc");
    QVERIFY(page.SpeedButton1->isChecked() && form.draw->TrackMVoltage);
  }
};

QTEST_MAIN(TestRecorderPage)
#include "test_recorderpage.moc"
