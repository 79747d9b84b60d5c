// The channel options window over a real view under the offscreen platform:
// filling, applying, the tabs of absent lines, visibility, smoothing, the
// names list, pulse measuring and the spike filter.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "app/ui/channelform.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "common/ui/userprompt.h"
#include "tests/gui/dialoganswers.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// A view showing lines 1, 3 and 4 (live, as the oscilloscope makes them).
std::unique_ptr<ToscDrawWindow> viewWithLines(const char* name = "draw1") {
  auto view = std::make_unique<ToscDrawWindow>();
  view->setObjectName(name);
  view->resize(800, 500);
  view->model.resetForLoad(kStreamRecording);
  for (int id : {1, 3, 4}) view->model.addChannel(id, "канал " + std::to_string(id), -500, 1500, 1, 9, "");
  view->model.SelectedId = 3;
  return view;
}

// Replaces what a field holds by typing over it, as the user does.
void retype(QLineEdit* field, const QString& text) {
  // Selecting everything first makes the typed text replace the old contents instead of being
  // inserted among them.
  field->selectAll();
  typeText(field, text);
}

}  // namespace

class TestChannelForm : public QObject {
  Q_OBJECT

  std::unique_ptr<ToscDrawWindow> view;
  std::unique_ptr<TChannelForm> form;
  // Counts each firing of the view's onsetselected, so a test can check how many times a change
  // asked the view to react.
  int selections = 0;

  // Dereferences without a check, so it may only be called with ids 1, 3 and 4, or ids the test
  // has added itself.
  TChannelRecord& channel(int id) { return *view->model.channelById(id); }

 private slots:
  // A fresh view and form for every test function, so no setting made by one test is seen by the
  // next; the counter is connected before the form is shown.
  void init() {
    view = viewWithLines();
    selections = 0;
    view->onsetselected.connect([this] { ++selections; });
    form = std::make_unique<TChannelForm>();
    form->showForView(view.get());
  }

  // The form goes first because it keeps the pointer to the view it was last shown for.
  void cleanup() {
    form.reset();
    view.reset();
  }

  void showingFillsTheControlsAndMarksTheLines() {
    QCOMPARE(form->currentChannel(), 3);
    QCOMPARE(form->RzPageControl1->currentIndex(), 2);
    for (int tab = 0; tab < 8; ++tab) {
      const bool present = tab == 0 || tab == 2 || tab == 3;
      // A present line's tab carries its line number, and the tab of an absent line carries -1.
      QCOMPARE(form->RzPageControl1->tabData(tab).toInt(), present ? tab + 1 : -1);
    }
    QCOMPARE(form->Edit2->text(), QString("канал 3"));
    QCOMPARE(form->EDizmE->text(), QString("В"));
    QCOMPARE(form->MinValE->text(), QString("-5.00"));
    QCOMPARE(form->MaxValE->text(), QString("15.00"));
    QCOMPARE(form->MySuperEdit4->text(), QString("4.00"));
    QVERIFY(form->Watch25->isChecked());
    // The stronger smoothing button stays disabled while the channel's TraceMode is 0.
    QVERIFY(!form->SpeedButton3->isEnabled());
  }

  // "-" is where a negative number starts: it changes nothing; a text that
  // is no number is 0.
  void limitsReadLeniently() {
    // A lone minus sign is left unapplied, so MinValue keeps -500.
    retype(form->MinValE, "-");
    QCOMPARE(channel(3).MinValue, -500);
    // A comma is accepted as the decimal separator: -2,5 becomes -250 hundredths.
    retype(form->MinValE, "-2,5");
    QCOMPARE(channel(3).MinValue, -250);
    // Text that is no number gives 0.
    retype(form->MaxValE, "много");
    QCOMPARE(channel(3).MaxValue, 0);
    // The scale is stored as typed and is not multiplied by 100 as the limits are.
    retype(form->MySuperEdit4, "0,25");
    QCOMPARE(channel(3).Scale, 0.25);
    // Sixty characters are typed, but only the first fifty are kept in the units.
    retype(form->EDizmE, QString(60, QChar(0x0416)));
    QCOMPARE(QString::fromStdString(channel(3).UnitsRec->Units), QString(50, QChar(0x0416)));
    QCOMPARE(channel(1).MinValue, -500);  // other channels keep theirs
  }

  void theTabOfALineWithoutAChannelLeavesTheWindowInert() {
    form->RzPageControl1->setCurrentIndex(4);  // line 5: none
    QCOMPARE(form->currentChannel(), -5);
    retype(form->MaxValE, "99");
    // The smoothing button is just as inert as the limit field on this tab.
    form->SpeedButton2->click();
    for (int id : {1, 3, 4}) {
      QCOMPARE(channel(id).MaxValue, 1500);
      QCOMPARE(int(channel(id).TraceMode), 0);
    }
    // Moving back to a present tab selects that channel in the view and fills the controls from
    // it.
    form->RzPageControl1->setCurrentIndex(0);
    QCOMPARE(form->currentChannel(), 1);
    QCOMPARE(view->model.SelectedId, 1);
    QCOMPARE(form->Edit2->text(), QString("канал 1"));
    retype(form->MaxValE, "99");
    // 99 typed becomes 9900 in hundredths.
    QCOMPARE(channel(1).MaxValue, 9900);
  }

  void theLastVisibleLineStays() {
    // Unchecking hides the current line and fires onsetselected once.
    form->Watch25->click();  // three visible: line 3 goes
    QVERIFY(!view->model.isVisible(3));
    QCOMPARE(selections, 1);
    form->RzPageControl1->setCurrentIndex(0);
    form->Watch25->click();
    QVERIFY(!view->model.isVisible(1));
    form->RzPageControl1->setCurrentIndex(3);
    form->Watch25->click();  // line 4 is the only one left
    QVERIFY(view->model.isVisible(4));
    // The refused click leaves the checkbox checked as well as the line shown.
    QVERIFY(form->Watch25->isChecked());
    form->RzPageControl1->setCurrentIndex(2);
    QVERIFY(!form->Watch25->isChecked());
    form->Watch25->click();  // nor is a hidden one shown while only one is
    QVERIFY(!view->model.isVisible(3));
  }

  // Traced from 0: SpeedButton2 gives 1; SpeedButton3 changes nothing yet; SpeedButton2 gives 0;
  // SpeedButton2 again gives 2 because SpeedButton3 was pressed before; a click on DurationBox
  // brings it back to 1; SpeedButton2 gives 0 and disables SpeedButton3 again.
  void strongerSmoothingLastsUntilTheNextChange() {
    form->SpeedButton2->click();
    QVERIFY(form->SpeedButton3->isEnabled());
    QCOMPARE(int(channel(3).TraceMode), 1);
    form->SpeedButton3->click();  // by itself: nothing yet
    QCOMPARE(int(channel(3).TraceMode), 1);
    form->SpeedButton2->click();
    QCOMPARE(int(channel(3).TraceMode), 0);
    form->SpeedButton2->click();
    QCOMPARE(int(channel(3).TraceMode), 2);
    form->DurationBox->click();
    QCOMPARE(int(channel(3).TraceMode), 1);
    form->SpeedButton2->click();
    QCOMPARE(int(channel(3).TraceMode), 0);
    QVERIFY(!form->SpeedButton3->isEnabled());
  }

  void pulseMeasuringFromTheEdgeButtons() {
    // With a single edge the channel measures with level mode 1, and the duty box is disabled.
    form->SPUPBtn->click();
    QCOMPARE(int(channel(3).PulseMeasure), 1);
    QCOMPARE(channel(3).PulseEdges, 0x4C);
    QCOMPARE(channel(3).PulseLevelMode, 1);
    QVERIFY(!form->DutyBox->isEnabled());
    // Both edges set level mode 2, and the duty box becomes usable.
    form->SPDOWNUPBtn->click();
    QCOMPARE(channel(3).PulseEdges, 0xCC);
    QCOMPARE(channel(3).PulseLevelMode, 2);
    QVERIFY(form->DutyBox->isEnabled());
    form->DutyBox->click();
    form->FreqBox->click();
    QVERIFY(channel(3).ShowDuty && channel(3).ShowFreq);
    // The slider's position goes straight into PulseLevel.
    form->TrackBar1->setValue(200);
    QCOMPARE(int(channel(3).PulseLevel), 200);
    // Filled again from the channel: the buttons that show its setting.
    form->showForView(view.get());
    QVERIFY(!form->SPUPBtn->isChecked() && !form->SPDOWNBTN->isChecked());
    QVERIFY(form->SPUPDOWNBTN->isChecked() && form->SPDOWNUPBtn->isChecked());  // both edges, mode 2
    // With every edge button up, the next change recomputes the setting and PulseMeasure drops to
    // 0.
    for (QToolButton* b : {form->SPUPDOWNBTN, form->SPDOWNUPBtn}) b->setChecked(false);
    form->DurationBox->click();
    QCOMPARE(int(channel(3).PulseMeasure), 0);
  }

  void namesListEntries() {
    NameEntry full;
    full.name = "Датчик кислорода";
    full.type = 4;
    full.units = "мВ";
    full.minimum = -10;
    full.maximum = 100;
    full.inverted = 1;
    full.smoothing = 1;
    full.division = 25;
    NameEntry nameOnly = full;
    nameOnly.name = "ДПКВ";
    nameOnly.type = 6;
    nameOnly.nameOnly = 1;
    QList<NameEntry> answers = {nameOnly, full};
    // Each click takes one entry off the front of the list, so the first click gets the name-only
    // entry and the second gets the full one; the list must not run out.
    form->showNamesList = [&answers]() -> std::optional<NameEntry> { return answers.takeFirst(); };

    // The name-only entry changes just the name and type: the maximum stays 1500 and the units
    // stay "В".
    form->Edit2Button->click();
    std::string name;
    view->model.nameOfId(3, name);
    QCOMPARE(name, std::string("ДПКВ"));
    QCOMPARE(channel(3).TypeCode, 6);
    QCOMPARE(channel(3).MaxValue, 1500);
    QCOMPARE(QString::fromStdString(channel(3).UnitsRec->Units), QString("В"));

    // The full entry also brings its limits, inversion, smoothing and division; division 25
    // becomes Scale 0.25.
    form->Edit2Button->click();
    QCOMPARE(channel(3).TypeCode, 4);
    QCOMPARE(channel(3).MinValue, -10);
    QCOMPARE(channel(3).MaxValue, 100);
    QCOMPARE(int(channel(3).Inverted), 1);
    QCOMPARE(channel(3).YLookup[255], channel(3).TraceHeight);  // the lookup follows the inversion
    QCOMPARE(int(channel(3).TraceMode), 1);
    QCOMPARE(channel(3).Scale, 0.25);
    QCOMPARE(form->Edit2->text(), QString("Датчик кислорода"));
    // A maximum of 100 hundredths shows as "1.00".
    QCOMPARE(form->MaxValE->text(), QString("1.00"));
    QVERIFY(form->SpeedButton12->isChecked());
  }

  // A name typed for the recorder's channel goes into the channel table;
  // the oscilloscope's channels are its own.
  void namesGoToTheTableOnlyFromTheRecorder() {
    QList<std::pair<int, std::string>> table;
    // Records every call the form makes to the channel table, in order.
    form->setTableName = [&table](int line, const std::string& name) { table.append({line, name}); };
    retype(form->Edit2, "ЭБУ");
    std::string name;
    view->model.nameOfId(3, name);
    QCOMPARE(name, std::string("ЭБУ"));
    QVERIFY(table.isEmpty());
    // This view differs from the one made in init only by its object name.
    auto recorder = viewWithLines("draw");
    form->showForView(recorder.get());
    retype(form->Edit2, "Лямбда");
    // "Лямбда" is six letters, and each typed letter passes the text so far to the table.
    QCOMPARE(table.size(), 6);  // one per key
    QCOMPARE(table.last(), (std::pair<int, std::string>{3, "Лямбда"}));
    // Points the form back at the test's view, so it keeps no pointer to recorder, which is
    // destroyed when the function returns.
    form->showForView(view.get());
  }

  void theSpikeFilter() {
    // Turning the filter on sets threshold 2 and fires onsetselected once.
    form->Filter1Btn->click();
    QCOMPARE(int(channel(3).FilterThreshold), 2);
    QCOMPARE(selections, 1);
    form->ScrollBar3->setValue(12);
    form->ScrollBar6->setValue(9);
    QCOMPARE(int(channel(3).FilterThreshold), 12);
    QCOMPARE(int(channel(3).FilterWidth), 9);
    form->Filter1Btn->click();
    QCOMPARE(int(channel(3).FilterThreshold), 0);
    // With the filter off, the bar positions are not written to the channel.
    form->ScrollBar3->setValue(30);  // the filter is off: the bars change nothing
    QCOMPARE(int(channel(3).FilterThreshold), 0);
  }

  // The recorder's double click and N13 show the window for the recorder;
  // a name typed there reaches the channel table; the channel table's page
  // hides the window.
  void theMainWindowPointsTheWindowAtTheRecorder() {
    // No prompt raised while the recording opens waits for an answer: the first handler ignores
    // the text, and the second answers false.
    userprompt::setHandlers([](const QString&) {}, [](const QString&) { return false; });
    TempDir dir;
    RecBytes b;
    b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
    b.u8(0).i32(100000).i32(2000).i32(20000);
    // Two thousand frames follow, each holding one byte for channel 1 and one for channel 2.
    for (int f = 0; f < 2000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 3));
    writeBytes(dir.file("rec.osd"), b.bytes);
    TForm1 main;
    main.resize(1000, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.openFromCommand(QString::fromStdString(dir.file("rec.osd")));
    QVERIFY(!main.channelForm->isVisible());
    // Ten pixels below the top of the band of the channel shown at position 1, so the double click
    // lands on that channel.
    const int y = main.draw->model.channelAt(1)->BandTop + 10;
    QTest::mouseDClick(main.draw, Qt::LeftButton, Qt::NoModifier, QPoint(main.draw->width() / 2, y));
    QVERIFY(main.channelForm->isVisible());
    // The double click points the form at the main window's recorder view and at its selected
    // channel.
    QCOMPARE(main.channelForm->view(), main.draw);
    QCOMPARE(main.channelForm->currentChannel(), main.draw->model.SelectedId);
    const int line = main.channelForm->currentChannel();
    retype(main.channelForm->Edit2, "Лямбда");
    // The typed name reaches the channel table's row for the same line.
    QCOMPARE(main.channelTable->table().name(line), std::string("Лямбда"));
    main.setPage(Page::Channels);
    // Switching to the channels page hides the form.
    QVERIFY(!main.channelForm->isVisible());
    main.N13->trigger();
    QVERIFY(main.channelForm->isVisible());
    // Removes the handlers so later tests get the default prompts back.
    userprompt::setHandlers(nullptr, nullptr);
  }

  void closingLeavesNoCurrentChannel() {
    // BitBtn1 hides the window and clears its current channel to -1.
    form->BitBtn1->click();
    QCOMPARE(form->currentChannel(), -1);
    QVERIFY(!form->isVisible());
  }
};

QTEST_MAIN(TestChannelForm)
#include "test_channelform.moc"
