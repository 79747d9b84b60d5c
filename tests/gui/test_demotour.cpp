// The guided demonstration run headless, fast, with its step dialogs
// answered as a person would: the whole tour from start to end (each
// section doing on the screen what its text says), Cancel at steps of
// every section leaving the program as it was, and a missing
// demonstration recording ending the tour with its message.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "acquisition/ranges.h"
#include "view/ui/ZoomFrm.h"
#include "app/appfiles.h"
#include "app/ui/demoform.h"
#include "app/ui/demothreads.h"
#include "app/ui/demotour.h"
#include "app/ui/channelform.h"
#include "acquisition/ui/motorpage.h"
#include "app/ui/namelistform.h"
#include "common/ui/mygrid.h"
#include "acquisition/ui/oscpage.h"
#include "functions/channelfunctions.h"
#include "tests/gui/dialoganswers.h"
#include "tests/support/mainform.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// This becomes the tour's timeScale for every test, in init.
constexpr double kFast = 0.02;
// The whole-tour test answers exactly this many dialogs and requires that every one of them was
// used.
constexpr int kStepDialogs = 53;  // 45 rows, seven of them with two texts, and the opening one

// What the tour may change and must give back.
struct ProgramState {
  int page;
  QSize size;
  QString title;
  QString recording;
  int64_t position;
  QString screenText;
  std::vector<std::string> tableTexts;
  std::vector<int32_t> tableValues;
  std::pair<int, int> currentCell;
  int ranges;
  bool running, oscFromFile, motorFromFile, mtInv, mtInv2;
  int scrollBar7;
  size_t functions;

  static ProgramState of(TForm1& form) {
    ProgramState s{};
    s.page = form.PageControl1->currentIndex();
    s.size = form.size();
    s.title = form.windowTitle();
    // With no file showing this stays empty, so two states without a file compare equal whatever
    // filename() holds.
    s.recording = form.draw->model.showingFile() ? QString::fromStdString(form.draw->filename()) : QString();
    s.position = form.draw->position();
    s.screenText = form.Recorder->MySuperEdit1->currentText();
    const GridCells& cells = form.myGrid1->Cells();
    // Row 0 is left out, and every cell's text and value from row 1 on is kept in order.
    for (int row = 1; row < cells.RowCount(); ++row)
      for (int col = 0; col < cells.ColCount(); ++col) {
        s.tableTexts.push_back(cells.Text(col, row));
        s.tableValues.push_back(cells.Value(col, row));
      }
    s.currentCell = {form.myGrid1->Col(), form.myGrid1->Row()};
    // The count of the global range table is recorded, since the channel table part of the tour
    // lends ranges.
    s.ranges = RangeTable.count;
    s.running = form.Running;
    s.oscFromFile = form.oscPage->OSCFromFile->isChecked();
    s.motorFromFile = form.motorPage->MtFromFile->isChecked();
    s.mtInv = form.motorPage->MTInv->isChecked();
    s.mtInv2 = form.motorPage->MTinv2->isChecked();
    s.scrollBar7 = form.motorPage->ScrollBar7->value();
    s.functions = form.Recorder->functions.list().size();
    return s;
  }
  // The names of the fields that differ, for the failure message.
  QString differences(const ProgramState& o) const {
    QStringList names;
    auto note = [&names](bool same, const char* name) {
      if (!same) names << name;
    };
    note(page == o.page, "page");
    note(size == o.size, "size");
    note(title == o.title, "title");
    note(recording == o.recording, "recording");
    note(position == o.position, "position");
    note(screenText == o.screenText, "screenText");
    note(tableTexts == o.tableTexts && tableValues == o.tableValues && currentCell == o.currentCell,
         "channel table");
    note(ranges == o.ranges, "ranges");
    note(running == o.running, "running");
    note(oscFromFile == o.oscFromFile && motorFromFile == o.motorFromFile, "from file");
    note(mtInv == o.mtInv && mtInv2 == o.mtInv2 && scrollBar7 == o.scrollBar7, "motor tester sync");
    note(functions == o.functions, "functions");
    return names.join(", ");
  }
};

// A recording of the user's, open before the tour.
QString userRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(241).descriptor(240, 1, "mine", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(50000).i32(10000);
  for (int f = 0; f < 50000; ++f) b.u8(uint8_t(f / 200));
  writeBytes(dir.file("mine.osd"), b.bytes);
  return QString::fromStdString(dir.file("mine.osd"));
}

// Notes every zoom window that is shown.
class ZoomWindowWatch : public QObject {
 public:
  // The filter sits on the application, so it sees the Show event of every zoom window, however it
  // was created.
  explicit ZoomWindowWatch(QList<QPointer<TZoomForm>>& seen) : seen_(seen) { qApp->installEventFilter(this); }
  ~ZoomWindowWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* w = qobject_cast<TZoomForm*>(watched); w && event->type() == QEvent::Show) seen_ << w;
    // Returning false lets each event go on to its object.
    return false;
  }

 private:
  // The pointers are guarded, so a window deleted later reads as null rather than dangling, and
  // the check in the whole-tour test allows for that.
  QList<QPointer<TZoomForm>>& seen_;
};

}  // namespace

class TestDemoTour : public QObject {
  Q_OBJECT

  QStringList messages;
  // The form is built afresh in init and destroyed in cleanup, so each test starts from the
  // Channels page at 1024×768.
  std::unique_ptr<TForm1> form;
  TempDir dir;

 private slots:
  void init() {
    collectMessages(messages);
    form = shownMainWindow(Page::Channels, {1024, 768});
    form->Demo->timeScale = kFast;
    QVERIFY(QFileInfo::exists(QString::fromStdString(demoFile("g16a.osd"))));
  }
  void cleanup() {
    form.reset();
    // The handlers are cleared after the form is gone.
    userprompt::setHandlers(nullptr, nullptr);
  }

  void wholeTourRunsToTheEnd() {
    const ProgramState before = ProgramState::of(*form);
    QStringList texts;
    QStringList failures;
    QList<QPointer<TZoomForm>> zoomWindows;
    // Failures are collected instead of checked with QVERIFY, which would return from the answer
    // before its Button1 click and leave the dialog unanswered.
    auto check = [&failures](bool ok, const char* what) {
      if (!ok) failures << what;
    };
    TForm1& f = *form;
    DemoTour& tour = *f.Demo;
    QList<std::function<void(TDEMOFORM*)>> answers;
    for (int i = 0; i < kStepDialogs; ++i)
      answers << [&](TDEMOFORM* dialog) {
        const QString text = dialog->Label1->text();
        texts << text;
        // What the previous step's actions left on the screen.
        if (text.startsWith("Выбираем подходящее")) check(f.namelistfrom->isVisible(), "names list shown");
        if (text.startsWith("   Выбор диапазона")) check(f.myGrid1->Text(1, 2) != "", "a name in line 2");
        if (text.startsWith("Выровняем")) {
          check(f.draw->filename().ends_with("primary ign MMC Chellendger 6G72.osd"), "ignition file open");
          check(f.currentPage() == Page::Recorder, "recorder page");
          // A click of the person watching, while the tour acts, is kept away.
          check(f.Recorder->SCMarkerBtn->isEnabled() && !f.Recorder->SCMarkerBtn->isChecked(), "a button to click");
          // The click is queued, so it arrives after this dialog is answered, while the tour acts;
          // the "Горизонтальная" step then checks that it had no effect.
          QTimer::singleShot(0, &f, [&f] { QTest::mouseClick(f.Recorder->SCMarkerBtn, Qt::LeftButton); });
        }
        if (text.startsWith("Горизонтальная")) check(!f.Recorder->SCMarkerBtn->isChecked(), "stray click kept away");
        if (text.startsWith("Для возврата")) check(f.Recorder->zoomHistory.count() == 1, "zoomed in");
        if (text.startsWith("Изменение длины")) {
          // Back from the zoom, and the Ctrl zoom opened a window instead.
          check(f.Recorder->zoomHistory.count() == 0, "zoomed back");
          // No zoom window may still be visible, and the next check requires that at least one was
          // shown.
          check(std::none_of(zoomWindows.begin(), zoomWindows.end(), [](auto& w) { return w && w->isVisible(); }),
                "zoom window closed");
          check(!zoomWindows.isEmpty(), "a zoom window opened");
        }
        if (text.startsWith("Откроем другой файл и применим")) check(f.draw->ScreenLengthMS() == 5, "5 ms screen");
        if (text.startsWith("Канал 3 превратился"))
          check(f.Recorder->functions.findFunction(3) != nullptr, "a function on channel 3");
        if (text.startsWith("Канал 7 превратился"))
          check(f.Recorder->functions.findFunction(7) != nullptr, "a function on channel 7");
        if (text.startsWith("Включим синхронизацию по спаду")) {
          check(tour.oscilloscopeWorker() && tour.oscilloscopeWorker()->Steps() > 0, "oscilloscope worker ran");
          check(f.draw1->model.showingLive(), "oscilloscope shows the replay");
        }
        if (text.startsWith("Сейчас синхронизация активна")) check(f.oscPage->SynxBtn->isChecked(), "trigger on");
        if (text.startsWith("Включим Синхронизацию по второму"))
          check(tour.currentFile().endsWith("Capa_ok.osd") && f.Running, "second replay running");
        if (text.startsWith("Так можно делать")) check(f.channelForm->isVisible(), "channel options shown");
        if (text.startsWith("Для работы в режиме мотортестрера")) {
          check(tour.motorWorker() && tour.motorWorker()->Steps() > 0, "motor tester worker ran");
          check(f.motorPage->texts().count > 0, "motor tester measured");
        }
        if (text.startsWith("Демонстрация окончена")) check(f.motorPage->ParadButton->isChecked(), "parade again");
        dialog->Button1->click();
      };
    ModalAnswerer<TDEMOFORM> answerer(answers);
    ZoomWindowWatch zoomWatch(zoomWindows);
    f.N12->trigger();
    QCOMPARE(answerer.answered, kStepDialogs);
    QCOMPARE(failures.join(", "), QString());
    // The only message expected is the one that opens with these 22 characters.
    QCOMPARE(messages.value(0).left(22), QString("Режим демонстрации! На"));
    QCOMPARE(messages.size(), 1);
    QVERIFY(texts.last().startsWith("Демонстрация окончена"));
    QVERIFY(!tour.active());
    QTRY_VERIFY(!tour.oscilloscopeWorker() && !tour.motorWorker());  // they free themselves
    QCOMPARE(ProgramState::of(f).differences(before), QString());
  }

  // The tag picks the section the tour starts at (0 the channel table, 1 the recorder, 2 the
  // oscilloscope, 3 the motor tester), and cancelAt picks the dialog answered with Cancel.
  void cancelLeavesTheProgramAsItWas_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("cancelAt");  // the dialog answered Cancel, counted from 0
    QTest::newRow("the first dialog") << 0 << 0;
    QTest::newRow("channel table, ranges lent") << 0 << 6;
    QTest::newRow("recorder, demonstration file open") << 1 << 4;
    QTest::newRow("oscilloscope running") << 2 << 5;
    QTest::newRow("motor tester running") << 3 << 5;
  }
  void cancelLeavesTheProgramAsItWas() {
    QFETCH(int, tag);
    QFETCH(int, cancelAt);
    // A user's file, a position and the oscilloscope page make a state unlike the tour's own, so a
    // restore that failed would show.
    form->openFromCommand(userRecording(dir));
    form->draw->setPosition(12345);
    form->setPage(Page::Oscilloscope);
    const ProgramState before = ProgramState::of(*form);
    QList<std::function<void(TDEMOFORM*)>> answers;
    for (int i = 0; i <= cancelAt; ++i)
      answers << [i, cancelAt](TDEMOFORM* dialog) { (i == cancelAt ? dialog->Button2 : dialog->Button1)->click(); };
    ModalAnswerer<TDEMOFORM> answerer(answers);
    form->Demo->N12Click(tag);
    // No dialog may follow the Cancel.
    QCOMPARE(answerer.answered, cancelAt + 1);
    QVERIFY(!form->Demo->active());
    QCOMPARE(ProgramState::of(*form).differences(before), QString());
  }

  void closingTheWindowEndsTheTourFirst() {
    const ProgramState before = ProgramState::of(*form);
    QList<std::function<void(TDEMOFORM*)>> answers;
    for (int i = 0; i < 3; ++i)
      answers << [this, i](TDEMOFORM* dialog) {
        // The close is queued and runs while the third step acts, and afterwards the tour must be
        // over with the window still open.
        if (i == 2) QTimer::singleShot(0, form.get(), [this] { form->close(); });  // while the step acts
        dialog->Button1->click();
      };
    ModalAnswerer<TDEMOFORM> answerer(answers);
    form->Demo->N12Click(0);
    QCOMPARE(answerer.answered, 3);
    QVERIFY(!form->Demo->active());
    QVERIFY(form->isVisible());
    QCOMPARE(ProgramState::of(*form).differences(before), QString());
  }

  void aMissingRecordingEndsTheTour() {
    // The folder is empty, so the recorder's first file is missing.
    form->Demo->tourFolder = QString::fromStdString(dir.path().string());
    const ProgramState before = ProgramState::of(*form);
    // Three answers are ready, but only two may be used.
    ModalAnswerer<TDEMOFORM> answerer({[](TDEMOFORM* d) { d->Button1->click(); },
                                       [](TDEMOFORM* d) { d->Button1->click(); },
                                       [](TDEMOFORM* d) { d->Button1->click(); }});
    form->Demo->N12Click(1);
    QCOMPARE(answerer.answered, 2);  // the opening dialog and the first of the recorder
    QCOMPARE(messages.size(), 2);
    const QString path = QDir::toNativeSeparators(QDir(QString::fromStdString(dir.path().string()))
                                                      .filePath("primary ign MMC Chellendger 6G72.osd"));
    // The path appears with native separators, and the message ends with "\n\r" and the line about
    // the demonstration being interrupted.
    QCOMPARE(messages[1], "Не найден файл с данными " + path + "\n\rДемонстрация прервана.");
    QCOMPARE(ProgramState::of(*form).differences(before), QString());
  }
};

QTEST_MAIN(TestDemoTour)
#include "test_demotour.moc"
