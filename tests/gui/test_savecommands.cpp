// The save command with its options window, channel sets, the motor
// tester's text export and pictures of the window, driven through the real
// controls and dialogs under the offscreen platform.
#include <QButtonGroup>
#include <QCheckBox>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>
#include <QtTest>

#include "app/appfiles.h"
#include "view/ui/MarkerFrm.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/motorpage.h"
#include "common/ui/mygrid.h"
#include "app/ui/saveoptionsform.h"
#include "app/ui/settingspages.h"
#include "app/ui/startup.h"
#include "common/ui/userprompt.h"
#include "recording/cp1251.h"
#include "tests/gui/dialoganswers.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// 25,000 frames of two channels at 10,000 frames per second per channel.
QString smallRecording(const TempDir& dir) {
  // The header goes first and the sample block after it, with one byte per channel in every frame,
  // so the frame loop must match the two descriptors written here.
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(25000).i32(20000);
  // Each frame is two bytes: the first channel counts up and wraps at 256, and the second steps
  // once every seven frames, so the two channels never carry the same data.
  for (int f = 0; f < 25000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 7));
  writeBytes(dir.file("rec.osd"), b.bytes);
  // The file lives in the caller's TempDir, so it disappears when that directory goes out of
  // scope, and the path must be used before then.
  return QString::fromStdString(dir.file("rec.osd"));
}

// Turns the std::string paths from TempDir and readBytes into QString for Qt calls and
// comparisons.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Answers the options window: ticks what `tick` names, then OK (or Cancel).
ModalAnswerer<TSaveOptionsForm>::Answer optionsAnswer(QList<QCheckBox* TSaveOptionsForm::*> tick, bool ok = true) {
  // The list and the flag are captured by value, so the answer still works when the answerer runs
  // it long after optionsAnswer has returned; each member pointer is resolved on the form the
  // answerer hands in.
  return [tick, ok](TSaveOptionsForm* form) {
    // click() toggles a box, so naming a box that is already ticked would untick it.
    for (auto box : tick) (form->*box)->click();
    (ok ? form->BitBtn1 : form->BitBtn2)->click();
  };
}

// Each line is made the grid's current row in column 0, and then the channel table's double-click
// handler switches that line on, as a user's double click would.
void enableLines(TForm1& form, std::initializer_list<int> lines) {
  for (int line : lines) {
    form.myGrid1->SetCurrentCell(0, line);
    form.channelTable->myGrid1DblClick();
  }
}

}  // namespace

// Each slot builds its own form and TempDir; `messages` collects what userprompt shows and is
// emptied before every test, while `files` holds the program's folder for the whole run.
class TestSaveCommands : public QObject {
  Q_OBJECT

  QStringList messages;
  // Created once in initTestCase and handed to setProgramFiles, so it must outlive every test.
  std::unique_ptr<TempDir> files;

 private slots:
  void initTestCase() {
    // The dialog filters, headings and messages compared below are the Russian texts, so nothing
    // later can pass without this translation.
    QVERIFY(installRussianTranslation(*qApp));
    files = std::make_unique<TempDir>();
    // Every test shares this temporary folder as the program's own, with DEMO taken from beside
    // the test executable.
    setProgramFiles({files->path(), std::filesystem::path(executableFolder()) / "DEMO", {}});
  }

  void init() {
    messages.clear();
    // Shown texts are recorded for comparison, and every yes/no question is answered no unless a
    // test installs its own handlers.
    userprompt::setHandlers([this](const QString& text) { messages << text; }, [](const QString&) { return false; });
  }

  void optionsWindowRules() {
    TSaveOptionsForm form;
    form.show();
    // prepare(true) sets the window up as when two markers are selected, so all three choices
    // start enabled.
    form.prepare(true);
    QVERIFY(form.Marker->isEnabled() && form.Filter->isEnabled() && form.AsTextFile->isEnabled());
    // ConfigOnly disables the other three choices, and a second click restores them; Filter then
    // disables only the text choice.
    QTest::mouseClick(form.ConfigOnly, Qt::LeftButton);
    QVERIFY(!form.Marker->isEnabled() && !form.Filter->isEnabled() && !form.AsTextFile->isEnabled());
    QTest::mouseClick(form.ConfigOnly, Qt::LeftButton);
    QVERIFY(form.Marker->isEnabled() && form.Filter->isEnabled() && form.AsTextFile->isEnabled());
    QTest::mouseClick(form.Filter, Qt::LeftButton);
    QVERIFY(form.Marker->isEnabled() && !form.AsTextFile->isEnabled());
    // A ticked text box that the filter disabled does not make a text file.
    form.AsTextFile->setChecked(true);
    QCOMPARE(saveDialogChoiceOf(form.options()).extension, std::string("osd"));
    // Without two markers selected there is no stretch to save.
    form.prepare(false);
    QVERIFY(!form.Marker->isEnabled());
    // prepare clears Filter and ConfigOnly, but the text box keeps its tick from before.
    QVERIFY(!form.Filter->isChecked() && !form.ConfigOnly->isChecked());
    QVERIFY(form.AsTextFile->isChecked());  // keeps its state between saves
  }

  // Cancelling in the options window stops before any file dialog, so the prepared name never.osd
  // is not used, no file appears and RecordingSaved stays false.
  void cancellingTheOptionsChangesNothing() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    // Cleared so the test can tell whether a save took place.
    form.RecordingSaved = false;
    ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({}, false)});
    FileDialogAnswerer dialogs({dir.file("never.osd").c_str()});
    form.N16->trigger();
    QCOMPARE(options.answered, 1);
    QVERIFY(!form.RecordingSaved);
    QVERIFY(!QFile::exists(q(dir.file("never.osd"))));
  }

  // Three saves in a row, each taking the next options answer and the next name: the plain
  // recording, a ConfigOnly channel set and a text file. The names carry no suffix, so each file
  // gets the suffix of the filter the dialog offered.
  void theDialogOffersTheFilterOfWhatIsSaved() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    enableLines(form, {2, 5});
    const QStringList names = {q(dir.file("whole")), q(dir.file("set")), q(dir.file("text"))};
    ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({}), optionsAnswer({&TSaveOptionsForm::ConfigOnly}),
                                             optionsAnswer({&TSaveOptionsForm::AsTextFile})});
    FileDialogAnswerer dialogs(names);
    for (int i = 0; i < 3; ++i) {
      form.RecordingSaved = false;
      form.N16->trigger();
      QVERIFY(form.RecordingSaved);
    }
    QCOMPARE(dialogs.seen().size(), 3);
    QCOMPARE(dialogs.seen()[0].filter, QString("Записи (*.osd)"));
    QCOMPARE(dialogs.seen()[0].suffix, QString("osd"));
    QCOMPARE(dialogs.seen()[1].filter, QString("Наборы каналов (*.osc)"));
    QCOMPARE(dialogs.seen()[1].suffix, QString("osc"));
    QCOMPARE(dialogs.seen()[2].filter, QString("Текст (*.txt)"));
    QCOMPARE(dialogs.seen()[2].suffix, QString("txt"));
    // The whole save is compared with the opened file by size only.
    QCOMPARE(readBytes(dir.file("whole.osd")).size(), readBytes(form.draw->filename()).size());
    QCOMPARE(readBytes(dir.file("set.osc")).at(0), uint8_t(232));  // lines 2 and 5
    // Only the first 20 bytes are read, which is enough for the channel count line and the start
    // of the frequency line.
    const QByteArray text = QByteArray::fromStdString(std::string(
        reinterpret_cast<const char*>(readBytes(dir.file("text.txt")).data()), 20));
    QVERIFY(text.startsWith("chcnt=2\r\nfreq="));
  }

  void aChannelSetWithoutLinesIsRefusedAndTheOldFileStays() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    writeBytes(dir.file("old.osc"), {1, 2, 3});
    form.RecordingSaved = false;
    ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({&TSaveOptionsForm::ConfigOnly})});
    FileDialogAnswerer dialogs({q(dir.file("old.osc"))});
    // The overwrite question is answered Yes, so the old bytes survive only because the empty set
    // is refused, not because the overwrite was declined.
    ModalAnswerer<QMessageBox> overwrite({[](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }});
    form.N16->trigger();
    // The refusal arrives through userprompt's message handler, which init routes into `messages`.
    QCOMPARE(messages, QStringList{"Не выбрано ни одной входной линии!"});
    QCOMPARE(readBytes(dir.file("old.osc")), (std::vector<uint8_t>{1, 2, 3}));
    QVERIFY(!form.RecordingSaved);
  }

  void theStretchBetweenTheSelectedMarkers() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    // Markers at 1000 and 5000, once both are selected, enable the Marker option, and saving with
    // it writes only the stretch between them: 5000 - 1000 = 4000 in filelen.
    form.draw->model.addTimeMarker(1000);
    form.draw->model.addTimeMarker(5000);
    form.markerForm->show();
    QItemSelectionModel* selection = form.markerForm->myGrid1->selectionModel();
    for (int row : {0, 1})  // the model's rows of grid rows 1 and 2
      selection->select(form.markerForm->myGrid1->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Read inside the answer, while the options window is open, and checked after trigger returns.
    bool markerEnabled = false;
    ModalAnswerer<TSaveOptionsForm> options({[&](TSaveOptionsForm* f) {
      markerEnabled = f->Marker->isEnabled();
      optionsAnswer({&TSaveOptionsForm::Marker})(f);
    }});
    FileDialogAnswerer dialogs({q(dir.file("part.osd"))});
    form.N16->trigger();
    QVERIFY(markerEnabled);
    OscModel saved;
    // Only the header is needed to check filelen.
    saved.readRecording(dir.file("part.osd"), kHeaderOnly);
    QCOMPARE(saved.filelen, 4000u);
  }

  // The first two saves run with the default settings, so the second dialog starts at the first
  // save's name; after button 1 of RadioGroup1 is clicked, the third dialog must not start at the
  // previous name.
  void theSettingsDecideWhetherTheLastNameIsOffered() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({}), optionsAnswer({}), optionsAnswer({})});
    FileDialogAnswerer dialogs({q(dir.file("first.osd")), q(dir.file("second.osd")), ""});
    form.N16->trigger();
    form.N16->trigger();
    // value(0) gives an empty string if no start file was offered, so the comparison fails instead
    // of going out of range.
    QCOMPARE(dialogs.seen()[1].startFiles.value(0), q(dir.file("first.osd")));
    form.Settings->RadioGroup1->button(1)->click();
    form.N16->trigger();
    QVERIFY(!dialogs.seen()[2].startFiles.value(0).endsWith("second.osd"));
  }

  // Before any test only the count -1 and the heading; after a test one
  // line per cylinder with the page's texts.
  void motorTesterResultsAsText() {
    TempDir dir;
    TForm1 form;
    form.resize(1280, 800);
    form.setPage(Page::MotorTester);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.N16->isEnabled());
    FileDialogAnswerer dialogs({q(dir.file("before.osd")), q(dir.file("after"))});
    // On this page the save command writes only text: the dialog offers the txt filter, the name
    // before.osd is saved as before.txt, and no osd file is written.
    form.N16->trigger();
    QCOMPARE(dialogs.seen()[0].filter, QString("Текст (*.txt)"));
    const std::vector<uint8_t> before = readBytes(dir.file("before.txt"));
    // The file is in Windows-1251, so it is converted to UTF-8 before it is compared with the
    // Cyrillic heading.
    QCOMPARE(cp1251::toUtf8(std::string(before.begin(), before.end())),
             std::string("count=-1\r\nцилиндр     макс_пр     мин_пр     пробой    горение   длит\r\n"));
    QVERIFY(!QFile::exists(q(dir.file("before.osd"))));

    MotorTesterPage& page = *form.motorPage;
    // Replaces the file choice, so starting the test replays a demo recording without a dialog.
    page.chooseReplayFile = [] { return q(demoFile("g16a.osd")); };
    page.MotorTestStart->click();
    // QTRY_VERIFY keeps processing events until four cylinders have texts or the default timeout
    // runs out.
    QTRY_VERIFY(page.texts().count == 4);
    // A second click stops the tester, which the next check confirms before the save.
    page.MotorTestStart->click();
    QVERIFY(!form.Running);
    form.N16->trigger();
    const std::vector<uint8_t> after = readBytes(dir.file("after.txt"));
    const QStringList lines = q(cp1251::toUtf8(std::string(after.begin(), after.end()))).split("\r\n");
    // Splitting on CRLF gives the count line, the heading, four cylinder lines and an empty string
    // after the final terminator: 2 + 4 + 1 = 7.
    QCOMPARE(lines.size(), 2 + 4 + 1);  // the last line ends too
    QCOMPARE(lines[0], QString("count=4"));
    for (int k = 1; k <= 4; ++k) {
      const auto& t = page.texts().cylinder[size_t(k - 1)];
      QVERIFY(!t[0].empty() && !t[4].empty());
      // Each row holds the cylinder number and then five of the page's texts, separated by fixed
      // runs of spaces and ending in one trailing space.
      QCOMPARE(lines[1 + k], QString("%1          %2     %3      %4    %5    %6 ")
                                 .arg(k).arg(q(t[0]), q(t[1]), q(t[2]), q(t[3]), q(t[4])));
    }
  }

  // Closing with an unsaved recording saves the recording, even from the
  // motor tester's page, where the save command writes the tester's text.
  void closingSavesTheRecordingFromAnyPage() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(smallRecording(dir));
    form.setPage(Page::MotorTester);
    form.show();
    form.RecordingSaved = false;
    // The question on closing is answered yes, so close() goes through the recording's options
    // window and not the tester's text export; one options answer and a file of the recording's
    // size show this.
    userprompt::setHandlers([this](const QString& text) { messages << text; }, [](const QString&) { return true; });
    ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({})});
    FileDialogAnswerer dialogs({q(dir.file("kept.osd"))});
    form.close();
    QCOMPARE(options.answered, 1);
    QVERIFY(form.RecordingSaved);
    QCOMPARE(readBytes(dir.file("kept.osd")).size(), readBytes(dir.file("rec.osd")).size());
  }

  // Saying yes and then cancelling the save (its options or its file)
  // keeps the program open and the capture file in place.
  void aCancelledSaveOnClosingKeepsTheRecording() {
    TempDir dir;
    // Both rounds answer yes on closing: the first cancels in the options window, and the second
    // accepts the options and then cancels the file dialog with a null name.
    userprompt::setHandlers([this](const QString& text) { messages << text; }, [](const QString&) { return true; });
    for (const bool cancelOptions : {true, false}) {
      TForm1 form;
      form.openFromCommand(smallRecording(dir));
      form.show();
      // A file is put at TempFileName so the test can see that refusing to close leaves it in
      // place.
      writeBytes(form.TempFileName().toStdString(), std::vector<uint8_t>{1, 2, 3});
      form.RecordingSaved = false;
      ModalAnswerer<TSaveOptionsForm> options({optionsAnswer({}, !cancelOptions)});
      FileDialogAnswerer dialogs({QString()});
      // close() returns false because the cancelled save vetoes the closing.
      QVERIFY(!form.close());
      QVERIFY(form.isVisible());
      QVERIFY(QFile::exists(form.TempFileName()));
    }
  }

  void channelSetsGoOutOfTheTableAndComeBackIntoIt() {
    TempDir dir;
    TForm1 form;
    ChannelTableModel& table = form.channelTable->table();
    enableLines(form, {3, 6});
    // Column 1 holds a line's name and column 4 its comment, as the checks on table.name and
    // table.comment below read them back.
    form.myGrid1->SetText(1, 3, "Форсунка");
    form.myGrid1->SetText(4, 6, "цилиндр 2");
    QVERIFY(form.SaveChCfgAction->isEnabled());
    // The first name has no suffix and is saved as lines.osc, which the second and third dialogs
    // then load.
    FileDialogAnswerer dialogs({q(dir.file("lines")), q(dir.file("lines.osc")), q(dir.file("lines.osc"))});
    form.SaveChCfgAction->trigger();
    QCOMPARE(dialogs.seen()[0].filter, QString("Наборы каналов (*.osc)"));
    form.channelTable->BitBtn3Click();  // all lines on
    form.myGrid1->SetText(1, 3, "другое");
    form.OpenChCfgAction->trigger();
    QCOMPARE(dialogs.seen()[1].filter, QString("Наборы каналов (*.osc)"));
    for (int line = 1; line <= 8; ++line) QCOMPARE(table.enabled(line), line == 3 || line == 6);
    QCOMPARE(table.name(3), std::string("Форсунка"));
    QCOMPARE(table.comment(6), std::string("цилиндр 2"));
    // F5 on the recorder page opens a channel set too; the recorder is untouched.
    form.setPage(Page::Recorder);
    form.show();
    QTest::keyClick(form.Recorder, Qt::Key_F5);
    QCOMPARE(dialogs.seen().size(), 3);
    // The third dialog shows that F5 opened a set, and the recorder's model still has no channels.
    QCOMPARE(form.draw->model.channelCount(), 0);
  }

  // Every page as a picture: a bitmap for ".bmp" in any case, a JPEG for
  // anything else; each decodes to the window's size and shows it.
  void picturesOfEveryPage() {
    TempDir dir;
    TForm1 form;
    form.resize(900, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList names = {"a.bmp", "b.BMP", "c.jpg", "d", "e.png"};
    for (int page = 0; page < form.PageControl1->count(); ++page) {
      form.PageControl1->setCurrentIndex(page);
      // Lets the newly chosen page paint before it is grabbed.
      QApplication::processEvents();
      // The grab is the reference for every saved picture of this page; RGB32 makes the pixel
      // reads comparable.
      const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (const QString& name : names) {
        const QString path = q(dir.file(std::to_string(page) + name.toStdString()));
        FileDialogAnswerer dialogs({path});
        form.SaveImageAction->trigger();
        QString saved = path;
        // When no file has the given name, the picture is looked for under that name with .jpg
        // appended.
        if (!QFile::exists(saved)) saved += ".jpg";  // the dialog's default suffix
        QImageReader reader(saved);
        const QByteArray expected = name.endsWith("bmp", Qt::CaseInsensitive) ? "bmp" : "jpeg";
        QCOMPARE(reader.format(), expected);
        const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), form.size());
        // What the window showed, apart from the address and JPEG's losses.
        qint64 difference = 0;
        // Every seventh pixel in each direction below row 60 is compared, because the top rows
        // hold the address, which the grab lacks.
        for (int y = 60; y < picture.height(); y += 7)
          for (int x = 0; x < picture.width(); x += 7) {
            const QRgb a = picture.pixel(x, y), b = shown.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
          }
        // At 900 by 640 this is 580 / 7 = 82 rows times 900 / 7 = 128 columns, or 10496.
        const qint64 samples = (picture.height() - 60) / 7 * (picture.width() / 7);
        // The summed difference of the three colours must average under 6 per point.
        QVERIFY2(difference / samples < 6, qPrintable(name));
        // The address in navy at the top right.
        int navy = 0;
        // A strip 210 wide over rows 20 to 44 at the top right; more than 20 pixels that are
        // clearly blue with little red and green count as the navy address.
        for (int y = 20; y < 45; ++y)
          for (int x = picture.width() - 210; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            navy += qBlue(p) > 90 && qRed(p) < 60 && qGreen(p) < 60;
          }
        QVERIFY2(navy > 20, qPrintable(name));
      }
    }
    // None of the page saves showed a message.
    QVERIFY(messages.isEmpty());
  }
};

QTEST_MAIN(TestSaveCommands)
#include "test_savecommands.moc"
