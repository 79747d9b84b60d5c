// The main window's logic under the offscreen platform: opening, the time
// base and tick rules, the zoom history, the pages and closing.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/ui/aboutbox.h"
#include "app/ui/channeltablewidget.h"
#include "common/ui/controls.h"
#include "app/ui/mainUnit.h"
#include "app/ui/namelistform.h"
#include "app/ui/nameeditform.h"
#include "app/ui/startup.h"
#include "app/ui/statuspanel.h"
#include "common/ui/userprompt.h"
#include "acquisition/ranges.h"
#include "recording/cp1251.h"
#include "tests/gui/messageboxes.h"
#include "tests/gui/windowdriving.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// Two channels named `first` and `second`, 1,000 frames.
std::string namedRecording(const TempDir& dir, const std::string& name, const std::string& first,
                           const std::string& second) {
  // Each call to RecBytes appends to `b.bytes`, so descriptors, header and samples go into the
  // file in the order they are called.
  RecBytes b;
  // The names are converted to CP1251 before going into the descriptors, so Cyrillic names such as
  // "первый" reach the file in that encoding.
  b.u8(242).descriptor(240, 1, cp1251::fromUtf8(first), 1, 0, 1500, 9, "");
  b.descriptor(240, 2, cp1251::fromUtf8(second), 1, 0, 1500, 9, "");
  // The second 32-bit value is the frame count that the comment above gives, 1,000 here.
  b.u8(0).i32(100000).i32(1000).i32(20000);
  // Each frame holds one byte per channel. uint8_t wraps the first byte, so frame 300 stores 44
  // for channel 1 and 300 / 3 = 100 for channel 2.
  for (int f = 0; f < 1000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 3));
  const std::string path = dir.file(name);
  writeBytes(path, b.bytes);
  return path;
}

// Finds every top-level TAboutBox, so a test can check that showing the box again did not create a
// second window.
QList<TAboutBox*> aboutBoxes() {
  QList<TAboutBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TAboutBox*>(w)) boxes << box;
  return boxes;
}

// 25,000 frames of two channels at 10,000 frames per second per channel.
std::string smallRecording(const TempDir& dir, const std::string& name = "rec.osd") {
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(25000).i32(20000);
  // Channel 1 wraps at 256 and channel 2 climbs seven times slower, so frame 1000 stores 232 and
  // 142.
  for (int f = 0; f < 25000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 7));
  const std::string path = dir.file(name);
  writeBytes(path, b.bytes);
  return path;
}

}  // namespace

// The `messages` and `questions` fields receive whatever the userprompt handlers installed in
// init() are given, so no test ever waits on a real dialog.
class TestMainWindow : public QObject {
  Q_OBJECT

  QStringList messages;
  // Counts the questions asked. The handler always answers them with false.
  int questions = 0;

 private slots:
  // The expected texts below are Russian, so the whole run stops if the translation cannot be
  // installed.
  void initTestCase() { QVERIFY(installRussianTranslation(*qApp)); }

  void init() {
    messages.clear();
    questions = 0;
    // The handlers are set again before every test, after the fields are cleared, so each test
    // starts with no messages and a question count of zero.
    userprompt::setHandlers([this](const QString& text) { messages << text; },
                            [this](const QString&) {
                              ++questions;
                              return false;
                            });
  }

  void openingResetsTheRecorderPage() {
    TempDir dir;
    TForm1 form;
    form.resize(1000, 700);
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    QVERIFY(messages.isEmpty());
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(form.windowTitle(), QString("Korvid (korvid.example.org) (rec.osd)"));
    // The status panel shows the rate as "10000  Гц". The first i32 the recording writes is
    // 100000.
    QCOMPARE(form.StatusPanel[0]->text(), QString("10000  Гц"));
    // 25,000 frames at 10,000 per second give 2.50 seconds.
    QCOMPARE(form.StatusPanel[3]->text(), QString("2.50 сек"));
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 sec"));
    QCOMPARE(form.Recorder->YAxisTic->currentText(), QString("100"));
    QCOMPARE(form.draw->ScreenLengthMS(), 1000);
    QCOMPARE(form.draw->TicksTime, 1000);
    // This matches 25,000 frames less one 1,000 ms screen of 10,000 frames.
    QCOMPARE(form.Recorder->ScrollBar1->maximum(), 15000);
    QVERIFY(form.SaveAction->isEnabled());

    // A missing file is reported through the message handler. The first line is fixed, and the
    // lines after it carry the reader's reason.
    form.openFromCommand(QString::fromStdString(dir.file("missing.osd")));
    QCOMPARE(messages.value(0).section('\n', 0, 0), QString("Ошибка открытия файла 1"));
    QVERIFY(!messages.value(0).section('\n', 1).isEmpty());  // the reader's reason
  }

  void channelSetFilesLeaveTheRecorderAlone() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    RecBytes set;
    // A channel-set file holds one descriptor, for channel 3. Opening it must keep the recording's
    // channels 1 and 2 and raise no message.
    set.u8(231).descriptor(230, 3, "set", 1, 0, 1500, 9, "").u8(0).i32(100000);
    writeBytes(dir.file("lines.osc"), set.bytes);
    form.openFromCommand(QString::fromStdString(dir.file("lines.osc")));
    QCOMPARE(form.draw->model.idList(), std::string("1,2"));
    QVERIFY(messages.isEmpty());
  }

  void timePerScreenAndTickRules() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    struct Case {
      QString screen, tickBefore, tickAfter;
      int screenMs;
    } cases[] = {
        {"100 ms", "1", "10", 100}, {"5 ms", "1", "1", 5}, {"10 ms", "0.4", "1.00", 10}, {"0.5 sec", "50", "50", 500},
    };
    // The cases share one form, so each starts from the screen the previous case left. Only the
    // tick text is set fresh. For example, tick 1 on a 100 ms screen becomes 10, and 0.4 on 10 ms
    // becomes "1.00".
    for (const auto& c : cases) {
      form.Recorder->YAxisTic->setCurrentText(c.tickBefore);
      form.Recorder->MySuperEdit1->setCurrentText(c.screen);
      form.Recorder->MySuperEdit1Change();
      QCOMPARE(form.draw->ScreenLengthMS(), c.screenMs);
      QCOMPARE(form.Recorder->YAxisTic->currentText(), c.tickAfter);
    }
    // Text that does not parse raises the message, after which the screen length reads 1 ms.
    form.Recorder->MySuperEdit1->setCurrentText("скоро");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(messages.value(0), QString("Ошибка при задании развертки"));
    QCOMPARE(form.draw->ScreenLengthMS(), 1);
    // A zero puts the smallest value into the box, and the screen follows
    // what the box says.
    form.Recorder->applyScreenText("1 sec");
    form.Recorder->MySuperEdit1->setCurrentText("0 ms");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 ms"));
    QCOMPARE(form.draw->ScreenLengthMS(), 1);

    form.Recorder->YAxisTic->setCurrentText("x");
    form.Recorder->YAxisTicChange();
    QCOMPARE(messages.value(1), QString("Введите длину разверки правильно"));
    // From a tick of 5, a typed zero makes the box show "2", with TicksTime 20, while the screen
    // is 1 ms.
    form.Recorder->applyTickText("5");
    form.Recorder->YAxisTic->setCurrentText("0");
    form.Recorder->YAxisTicChange();
    QCOMPARE(form.Recorder->YAxisTic->currentText(), QString("2"));
    QCOMPARE(form.draw->TicksTime, 20);
    // A screen change reads the tick box too, so a bad tick text reported here is the third
    // message.
    form.Recorder->YAxisTic->setCurrentText("?");
    form.Recorder->MySuperEdit1->setCurrentText("1 sec");
    form.Recorder->MySuperEdit1Change();
    QCOMPARE(messages.value(2), QString("Введите шкалу разверки правильно"));
  }

  void zoomHistoryGoesBack() {
    TempDir dir;
    TForm1 form;
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    form.Recorder->zoomBack();  // empty: nothing happens
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("1 sec"));
    // The third argument 0 zooms the recorder itself. The 8 used further down is the Ctrl case.
    form.Recorder->zoomTo(5000, 200, 0);
    QCOMPARE(form.draw->position(), int64_t(5000));
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("200 ms"));
    QCOMPARE(form.draw->ScreenLengthMS(), 200);
    // Every zoom stores the state before it: 1 sec, 200, 90, 80, 70 and 60 ms. That is six
    // entries, and only five are kept, so the oldest goes. The last zoom runs from i = 4, at
    // position 5400 with 60 ms.
    for (int i = 1; i <= 5; ++i) form.Recorder->zoomTo(5000 + i * 100, 100 - i * 10, 0);
    QCOMPARE(form.Recorder->zoomHistory.count(), size_t(5));
    QCOMPARE(form.Recorder->zoomHistory.entries().front().screenText, std::string("200 ms"));  // "1 sec" dropped
    // Going back restores the newest stored state, 60 ms at 5400, and removes it from the history.
    form.Recorder->zoomBack();
    QCOMPARE(form.Recorder->MySuperEdit1->currentText(), QString("60 ms"));
    QCOMPARE(form.draw->position(), int64_t(5400));
    form.Recorder->zoomTo(100, 10, 8);  // Ctrl: a zoom window, not the recorder
    // The count stays at four after going back, because the Ctrl zoom adds nothing.
    QCOMPARE(form.Recorder->zoomHistory.count(), size_t(4));
  }

  void pagesShowRecorderToolsOnlyOnTheRecorder() {
    TForm1 form;
    QWidget tool;
    form.registerRecorderToolWindow(&tool);
    // A registered tool window is shown only while the recorder page is current. The voltmeter
    // count follows the same rule.
    form.setPage(Page::Recorder);
    QVERIFY(tool.isVisible());
    QCOMPARE(form.voltmeter.count(), 1);
    form.setPage(Page::MotorTester);
    QVERIFY(!tool.isVisible());
    QCOMPARE(form.voltmeter.count(), 0);
    form.setPage(Page::Recorder);
    QVERIFY(tool.isVisible());
  }

  void playbackNeedsAFile() {
    TempDir dir;
    TForm1 form;
    // With no recording open, the playback button does not stay down.
    form.Recorder->SpeedButton5->setChecked(true);
    form.Recorder->SpeedButton5Click();
    QVERIFY(!form.Recorder->SpeedButton5->isChecked());
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    form.Recorder->SpeedButton5->setChecked(true);
    form.Recorder->SpeedButton5Click();
    QVERIFY(form.Recorder->Timer5.isActive());
    const int before = form.Recorder->ScrollBar1->value();
    // One timer tick moves the scroll bar by `playbackStep`, and the view's position follows the
    // scroll bar.
    form.Recorder->Timer5Timer();
    QCOMPARE(int64_t(form.Recorder->ScrollBar1->value()), before + form.Recorder->playbackStep);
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
    // Closing again stores 10, which later runs start from.
    again.findChild<QLineEdit*>("USBDelayEdit")->setText("10");
    again.show();
    again.close();
  }

  void closingWithUnsavedNamesAsksFirst() {
    TForm1 form;
    activate(form);
    TNamelistfrom& names = *form.namelistfrom;
    // The editor is filled and accepted in code, so the button click adds a name without opening a
    // dialog.
    names.runEditor = [](TNameEditForm& editor) {
      editor.nameE->setText("новое");
      editor.accept();
      return true;
    };
    names.show();
    QTest::mouseClick(names.ACSpeedButton2, Qt::LeftButton);
    {
      // The answerer clicks "Отмена" on the one box, so the close is refused and the change is
      // kept.
      MessageBoxAnswerer boxes({"Отмена"});
      form.close();
      QCOMPARE(boxes.texts.size(), 1);
      QVERIFY(form.isVisible());  // Отмена: the program stays
      QVERIFY(names.hasUnsavedChanges());
    }
    // "Нет" lets the window close, and the unsaved names are dropped without being written.
    MessageBoxAnswerer boxes({"Нет"});
    form.close();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(!form.isVisible());
    QVERIFY(!names.hasUnsavedChanges());  // dropped, the file untouched
  }

  void allOnAllOffUpdatesTheCommands() {
    TForm1 form;
    activate(form);
    QVERIFY(!form.BitBtn1->isEnabled());
    // BitBtn3 toggles all channels, and each click switches the three commands together.
    QTest::mouseClick(form.channelTable->BitBtn3, Qt::LeftButton);
    QVERIFY(form.BitBtn1->isEnabled());
    QVERIFY(form.SpeedButton20->isEnabled());
    QVERIFY(form.SaveChCfgAction->isEnabled());
    QTest::mouseClick(form.channelTable->BitBtn3, Qt::LeftButton);
    QVERIFY(!form.BitBtn1->isEnabled());
    QVERIFY(!form.SpeedButton20->isEnabled());
    QVERIFY(!form.SaveChCfgAction->isEnabled());
  }

  void statusPanel2ShowsTheOpenedRecordingsChannel() {
    TempDir dir;
    TForm1 form;
    form.resize(1000, 700);
    activate(form);
    form.openFromCommand(QString::fromStdString(namedRecording(dir, "one.osd", "первый", "второй")));
    form.draw->repaint();  // as the screen shows it: the bands are where the click goes
    const TChannelRecord* top = form.draw->model.channelAt(0);
    // Clicking halfway across the view, 5 pixels below the top band's top, selects the first
    // channel.
    QTest::mouseClick(form.draw, Qt::LeftButton, Qt::NoModifier, QPoint(form.draw->width() / 2, top->BandTop + 5));
    QCOMPARE(form.StatusPanel[2]->text(), QString("первый"));
    // After a second recording opens, the panel shows whichever channel the model has selected,
    // checked against `nameOfId`.
    form.openFromCommand(QString::fromStdString(namedRecording(dir, "two.osd", "ДПКВ", "ДПРВ")));
    std::string selected;
    form.draw->model.nameOfId(form.draw->model.SelectedId, selected);
    QCOMPARE(form.StatusPanel[2]->text(), QString::fromStdString(selected));
    QVERIFY(selected == "ДПКВ" || selected == "ДПРВ");
  }

  void doubleClickOnShiftButtonLeavesZoomAndMeter_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("zoom") << "SpeedButton3";
    QTest::newRow("meter") << "SpeedButton6";
  }
  void doubleClickOnShiftButtonLeavesZoomAndMeter() {
    QFETCH(QString, mode);
    TempDir dir;
    TForm1 form;
    activate(form);
    form.openFromCommand(QString::fromStdString(smallRecording(dir)));
    auto* button = form.Recorder->findChild<QToolButton*>(mode);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    // Which of the two modes is on depends on the data row: SpeedButton3 or SpeedButton6.
    QVERIFY(form.draw->ZoomMode() || form.draw->metermode());
    // A double click on SpeedButton4 must uncheck the mode button and leave both zoom and meter
    // modes off.
    QTest::mouseDClick(form.Recorder->SpeedButton4, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    QVERIFY(!form.draw->ZoomMode());
    QVERIFY(!form.draw->metermode());
  }

  void aboutBoxIsOneWindowShownAgain() {
    TForm1 form;
    auto* splash = new TAboutBox;
    form.setAboutBox(splash);
    activate(form);
    // The same splash window is shown on each use. Only one TAboutBox exists among the top-level
    // windows, and Space hides it.
    for (int use = 0; use < 2; ++use) {
      chooseFromMenuBar(form, form.N4);
      QTRY_VERIFY(splash->isVisible());
      QCOMPARE(aboutBoxes(), QList<TAboutBox*>{splash});
      QTest::keyClick(splash, Qt::Key_Space);
      QVERIFY(!splash->isVisible());
    }
  }

  void restoredPlaceFitsTheScreen_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("kept");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("fits") << QRect(screen.topLeft() + QPoint(10, 20), QSize(500, 400)) << true;
    // 300 pixels taller than the available area, so the saved place is not used.
    QTest::newRow("taller than the screen") << QRect(screen.topLeft(), screen.size() + QSize(0, 300)) << false;
    QTest::newRow("below the screen") << QRect(screen.bottomLeft() + QPoint(0, 50), QSize(500, 400)) << false;
  }
  void restoredPlaceFitsTheScreen() {
    QFETCH(QRect, saved);
    QFETCH(bool, kept);
    // The rectangle is stored before the window is built and removed right after, so no other test
    // restores it.
    QSettings().setValue("main/rect", saved);
    TForm1 form;
    QSettings().remove("main/rect");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Whatever was saved, the window ends up inside the available area. It equals the saved
    // rectangle only in the row that fits.
    QVERIFY(screen.contains(form.geometry()));
    QCOMPARE(form.geometry() == saved, kept);
  }

  void versionGlyphsReadOnADarkBar() {
    TForm1 form;
    QPalette dark = form.statusBar()->palette();
    dark.setColor(QPalette::Window, QColor(38, 41, 46));
    dark.setColor(QPalette::WindowText, QColor(220, 224, 228));
    form.statusBar()->setPalette(dark);
    form.statusBar()->setAutoFillBackground(true);
    // The version numbers and the tag give the panel something to draw. The range tables are
    // cleared once the picture is taken, so later tests do not see them.
    RangeTable.version = 123;
    RangeTable.build = 45;
    form.StatusPanel1->setTag(100);
    activate(form);
    const QImage picture = form.StatusPanel1->grab().toImage();
    clearRangeTables();
    // Every pixel the glyphs draw is lighter than the bar.
    const int bar = qGray(dark.color(QPalette::Window).rgb());
    // Pixels within 20 gray levels of the bar count as background. Columns left of x = 10 are not
    // looked at. More than 20 ink pixels prove the glyphs were drawn.
    int ink = 0, dark_ink = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 10; x < picture.width(); ++x) {
        const int gray = qGray(picture.pixel(x, y));
        if (std::abs(gray - bar) < 20) continue;
        ++ink;
        dark_ink += gray < bar;
      }
    QVERIFY(ink > 20);
    QCOMPARE(dark_ink, 0);
  }

  // On an 800 x 600 screen the window fits and every toolbar button of
  // every page is on the screen, not folded away.
  void everyPageFitsASmallScreen() {
    TForm1 form;
    form.resize(800, 600);
    activate(form);
    // The window's own minimum width must fit the 800-pixel screen.
    QVERIFY(form.minimumSizeHint().width() <= 800);
    for (int page = 0; page < form.PageControl1->count(); ++page) {
      form.PageControl1->setCurrentIndex(page);
      QWidget* shown = form.PageControl1->currentWidget();
      // A page with pages of its own (the settings) is looked at page by page.
      QTabWidget* inner = shown->findChild<QTabWidget*>();
      // A page with no inner tab widget is checked once, as a whole.
      for (int sub = 0; sub < (inner ? inner->count() : 1); ++sub) {
        if (inner) inner->setCurrentIndex(sub);
        QApplication::processEvents();
        QWidget* part = inner ? inner->currentWidget() : shown;
        for (QToolButton* button : part->findChildren<QToolButton*>()) {
          // Unnamed buttons and the ones whose names start with "qt_" are skipped.
          if (button->objectName().isEmpty() || button->objectName().startsWith("qt_")) continue;
          QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
          // Mapping the button into the page's coordinates checks that it lies wholly inside the
          // page, not merely that it is visible.
          const QRect onPage(button->mapTo(shown, QPoint(0, 0)), button->size());
          QVERIFY2(shown->rect().contains(onPage), qPrintable(button->objectName()));
        }
      }
    }
  }

  void captionHasNothingAdded() {
    prepareApplication(*qApp);
    // The display name is not set: it follows the application's name, and
    // the platform adds nothing to the captions.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("другое");
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("другое"));
    // The application's name is put back for the tests that follow.
    QCoreApplication::setApplicationName(name);
  }

  void qtDialogsSpeakRussian() {
    TForm1 form;
    activate(form);
    QStringList texts;
    QTimer watch;
    watch.setInterval(5);
    // Polling every 5 ms while the open command's modal dialog runs. Rejecting the dialog ends the
    // modal loop, so the key click below returns.
    connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      // The file list fills in the background; its columns are looked at
      // once the recording is listed.
      auto* list = dialog->findChild<QTreeView*>("treeView");
      // Nothing is read until the file list has at least one row.
      if (!list || !list->model() || list->model()->rowCount(list->rootIndex()) == 0) return;
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible()) texts << button->text();
      const QAbstractItemModel* files = list->model();
      // Column 0 holds the file name, "rec.osd", so only its header is taken. For columns 1 to 3,
      // the first row's cell is taken as well.
      for (int column = 0; column < 4; ++column) {
        texts << files->headerData(column, Qt::Horizontal).toString();
        if (column > 0) texts << files->index(0, column, list->rootIndex()).data().toString();
      }
      dialog->reject();
    });
    watch.start();
    TempDir dir;
    smallRecording(dir);
    // The last folder points the dialog at the folder that holds the recording.
    QSettings().setValue("main/lastFolder", QString::fromStdString(dir.path().string()));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);  // the open command
    QSettings().remove("main/lastFolder");
    QVERIFY(!texts.isEmpty());
    const QRegularExpression latin("[A-Za-z]");
    // No collected text may contain a Latin letter.
    for (const QString& text : texts) QVERIFY2(!latin.match(text).hasMatch(), qPrintable(text));
    QVERIFY(texts.join(' ').contains("Отмена"));
    QVERIFY(texts.contains("Запись"));  // the type of a recording

    // The message boxes' buttons.
    userprompt::setHandlers(nullptr, nullptr);
    MessageBoxAnswerer boxes;
    userprompt::message(&form, "сообщение");
    QCOMPARE(boxes.buttons, QStringList{"ОК"});
    for (const QString& caption : boxes.buttons) QVERIFY2(!latin.match(caption).hasMatch(), qPrintable(caption));
  }

  void closingAsksOnlyAboutUnsavedRecordings() {
    TForm1 form;
    form.show();
    form.close();
    QCOMPARE(questions, 0);
    TForm1 second;
    second.show();
    // An unsaved recording makes closing ask exactly one question. The first window, which has
    // nothing unsaved, asked none.
    second.RecordingSaved = false;
    second.close();
    QCOMPARE(questions, 1);
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
