// The channel table myGrid1: enabling lines, stepping ranges, the names-list
// button, all on / all off, apply, and what it draws, through the widget's
// real events under the offscreen platform.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "acquisition/ranges.h"
#include "app/ui/channeltablewidget.h"
#include "view/oscmodel.h"

namespace {

// What the main window's commands were told, in order.
struct Hooks {
  // Each vector records the argument of every call, in call order, so a test can check both the
  // sequence and the last state.
  std::vector<bool> saveChCfg;
  std::vector<bool> record;
  // Only the last set of colours passed is kept.
  std::array<TColor, kInputLines> labels{};
  int namesListShown = 0;
  // Returned by every names-list request; an empty optional acts as Cancel.
  std::optional<NameEntry> answer;

  void attach(ChannelTableModel& table) {
    table.setSaveChCfgEnabled = [this](bool on) { saveChCfg.push_back(on); };
    table.setRecordCommandsEnabled = [this](bool on) { record.push_back(on); };
    table.setChannelLabelColors = [this](const auto& colors) { labels = colors; };
    table.showNamesList = [this] {
      ++namesListShown;
      return answer;
    };
  }
};

void doubleClickCell(TmyGrid* grid, int col, int row) {
  // The click goes to the viewport at the cell's centre, so it passes through the grid's own mouse
  // handling.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->CellRect(col, row).center());
}

// The open in-place editor (closed ones linger hidden until deleted).
QLineEdit* inPlaceEditor(TmyGrid* grid) {
  // Returns the first visible editor; the hidden ones left from earlier edits are skipped.
  for (QLineEdit* edit : grid->findChildren<QLineEdit*>())
    if (edit->isVisible()) return edit;
  return nullptr;
}

void pressKeyOn(TmyGrid* grid, int col, int row, Qt::Key key) {
  // Moves the current cell first, because the key is sent to the grid and acts on whichever cell
  // is current.
  grid->SetCurrentCell(col, row);
  QTest::keyClick(grid, key);
}

// Two ranges, 0..15 V and 0..150 V, as the demonstration fills them.
void fillTwoRanges(bool range0Everywhere) {
  clearRangeTables();
  // Bounds are in hundredths: range 0 is 0..1500 (15 V) and range 1 is 0..15000 (150 V).
  RangeTable.count = 2;
  RangeTable.bottoms = {0, 0};
  RangeTable.tops = {1500, 15000};
  for (int line = 0; line < kInputLines; ++line) {
    // availability[range][line] is 1 where the line may use that range; range 1 is usable on every
    // line, and range 0 only when asked for.
    RangeTable.availability[0][size_t(line)] = range0Everywhere ? 1 : 0;
    RangeTable.availability[1][size_t(line)] = 1;
  }
}

// TColor holds red in the lowest byte, then green, then blue: 0x0080FF gives red 255, green 128,
// blue 0.
QColor colorOf(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Pixels in the rectangle that differ from its top-left pixel: whether
// anything was drawn there.
int inkIn(const QImage& image, const QRect& area) {
  // The rectangle's top-left pixel must be background, because every pixel is compared with it.
  const QRgb background = image.pixel(area.topLeft());
  int ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ink += image.pixel(x, y) != background;
  return ink;
}

}  // namespace

class TestChannelTable : public QObject {
  Q_OBJECT

 private slots:
  // The range table is global, so it is cleared before and after each test, and ranges set by one
  // test never reach the next.
  void init() { clearRangeTables(); }
  void cleanup() { clearRangeTables(); }

  void enablingALineTwiceFollowsTheCommands() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    doubleClickCell(w.myGrid1, kColEnable, 3);
    QVERIFY(w.table().enabled(3));
    doubleClickCell(w.myGrid1, kColEnable, 3);
    QVERIFY(!w.table().enabled(3));
    QCOMPARE(hooks.saveChCfg, (std::vector<bool>{true, false}));
    QCOMPARE(hooks.record, (std::vector<bool>{true, false}));

    // With another line on, switching line 3 off keeps the commands usable.
    w.table().dblClick(kColEnable, 5);
    w.table().dblClick(kColEnable, 3);
    w.table().dblClick(kColEnable, 3);
    QCOMPARE(hooks.record.back(), true);
    QCOMPARE(hooks.saveChCfg.back(), true);
  }

  void rangeStepsToTheNextUsableRange_data() {
    QTest::addColumn<bool>("range0Everywhere");
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<int>>("after");  // range after each double click
    QTest::newRow("only range 1 on line 2") << false << 2 << QList<int>{1, 1};
    QTest::newRow("both ranges wrap round") << true << 4 << QList<int>{1, 0, 1};
  }
  void rangeStepsToTheNextUsableRange() {
    QFETCH(bool, range0Everywhere);
    QFETCH(int, line);
    QFETCH(QList<int>, after);
    fillTwoRanges(range0Everywhere);
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    QCOMPARE(w.table().range(line), 0);
    for (int expected : after) {
      doubleClickCell(w.myGrid1, kColRange, line);
      QCOMPARE(w.table().range(line), expected);
    }
    // Each double click reports the record command once, even when the range ends up unchanged.
    QCOMPARE(int(hooks.record.size()), int(after.size()));
  }

  void noRangesMeansNothingHappens() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    // Range 3 is set with the table empty; neither a double click nor a space may change it, and
    // no hook is called.
    w.myGrid1->SetValue(kColRange, 2, 3);
    doubleClickCell(w.myGrid1, kColRange, 2);
    pressKeyOn(w.myGrid1, kColRange, 2, Qt::Key_Space);
    QCOMPARE(w.table().range(2), 3);
    QVERIFY(hooks.record.empty());
    QVERIFY(hooks.saveChCfg.empty());
  }

  // An instrument came: a line left on a range it cannot use takes its
  // first usable one; a line set up by the program follows the commands.
  void linesFitTheInstrumentsRanges() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.myGrid1->SetValue(kColRange, 2, 0);
    w.myGrid1->SetValue(kColRange, 3, 7);
    w.table().fitRangesToTable();
    // With no ranges there is nothing to fit against, and the value is left as it is.
    QCOMPARE(w.table().range(2), 0);  // no ranges: nothing to fit
    fillTwoRanges(false);             // range 0 on no line
    w.table().fitRangesToTable();
    QCOMPARE(w.table().range(2), 1);
    QCOMPARE(w.table().range(3), 1);
    w.table().setLine(4, true, "Форсунка", 2, 1, "1 цил.");
    QVERIFY(w.table().enabled(4));
    QCOMPARE(w.table().name(4), std::string("Форсунка"));
    QCOMPARE(w.table().type(4), 2);
    QCOMPARE(w.table().comment(4), std::string("1 цил."));
    // The line set up by the program enables the commands exactly once.
    QCOMPARE(hooks.record, std::vector<bool>{true});
    QCOMPARE(hooks.saveChCfg, std::vector<bool>{true});
  }

  void spaceActsOnlyInTheEnableAndRangeColumns() {
    fillTwoRanges(true);
    ChannelTableWidget w;
    w.show();
    // The space enables the line in the enable column and steps 0 to 1 in the range column.
    pressKeyOn(w.myGrid1, kColEnable, 6, Qt::Key_Space);
    QVERIFY(w.table().enabled(6));
    pressKeyOn(w.myGrid1, kColRange, 6, Qt::Key_Space);
    QCOMPARE(w.table().range(6), 1);

    // In the text columns the space is the grid's: it starts typing.
    pressKeyOn(w.myGrid1, kColComment, 7, Qt::Key_Space);
    QVERIFY(w.myGrid1->Editing());
    QTest::keyClick(inPlaceEditor(w.myGrid1), Qt::Key_Escape);
    pressKeyOn(w.myGrid1, kColName, 7, Qt::Key_Space);
    QVERIFY(w.myGrid1->Editing());
    QTest::keyClick(inPlaceEditor(w.myGrid1), Qt::Key_Escape);
    QVERIFY(!w.table().keyDown(' ', kColSpare, 7));
    QVERIFY(!w.table().enabled(7));
    QCOMPARE(w.table().range(7), 0);
  }

  // The button says what the next press does, does it, and updates the
  // commands as a double click on a line does.
  void allOnAllOffDoesWhatItsCaptionSays() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    // Rows are numbered from 1 to kInputLines.
    auto linesOn = [&] {
      int on = 0;
      for (int n = 1; n <= kInputLines; ++n) on += w.table().enabled(n);
      return on;
    };
    // The caption offers "on" while not every line is on, and "off" once all are.
    QCOMPARE(w.BitBtn3->text(), QString("Все вкл"));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    QCOMPARE(linesOn(), kInputLines);
    QCOMPARE(hooks.record, std::vector<bool>{true});
    QCOMPARE(hooks.saveChCfg, std::vector<bool>{true});
    QCOMPARE(w.BitBtn3->text(), QString("Все выкл"));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    QCOMPARE(linesOn(), 0);
    QCOMPARE(hooks.record.back(), false);
    QCOMPARE(hooks.saveChCfg.back(), false);
    QCOMPARE(w.BitBtn3->text(), QString("Все вкл"));

    // With some lines on, the next press switches the rest on.
    doubleClickCell(w.myGrid1, kColEnable, 1);
    doubleClickCell(w.myGrid1, kColEnable, 8);
    QCOMPARE(w.BitBtn3->text(), QString("Все вкл"));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    QCOMPARE(linesOn(), kInputLines);
  }

  void editButtonTakesNameAndTypeFromTheList() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    // The name cell's value is the line's type, here 7.
    w.myGrid1->SetText(kColName, 2, "старое");
    w.myGrid1->SetValue(kColName, 2, 7);

    // Cancel: nothing changes.
    w.myGrid1->SetCurrentCell(kColName, 2);
    QTest::keyClick(w.myGrid1, Qt::Key_Return);
    // QTRY_COMPARE polls because the list may be shown only after the key event has returned; with
    // no answer set, the cancel leaves both the text and the type alone.
    QTRY_COMPARE(hooks.namesListShown, 1);
    QCOMPARE(w.myGrid1->Text(kColName, 2), QString("старое"));
    QCOMPARE(w.table().type(2), 7);

    // The button of the in-place editor, while the user is typing.
    NameEntry chosen;
    chosen.name = "Форсунка";
    chosen.type = 2;
    hooks.answer = chosen;
    w.myGrid1->edit(w.myGrid1->model()->index(1, kColName));
    QLineEdit* editor = inPlaceEditor(w.myGrid1);
    QVERIFY(editor);
    editor->setText("набранное");
    QVERIFY(!editor->actions().isEmpty());
    // The editor's first action is its names-list button; the choice replaces the typed text, sets
    // type 2 and ends the edit.
    editor->actions().first()->trigger();
    QTRY_COMPARE(hooks.namesListShown, 2);
    QCOMPARE(w.myGrid1->Text(kColName, 2), QString("Форсунка"));
    QCOMPARE(w.table().type(2), 2);
    QVERIFY(!w.myGrid1->Editing());
  }

  void typingANameKeepsTheType() {
    ChannelTableWidget w;
    w.show();
    w.myGrid1->SetValue(kColName, 4, 14);
    w.myGrid1->SetCurrentCell(kColName, 4);
    // A printable key on a name cell opens the in-place editor, starting with that letter.
    QTest::keyClick(w.myGrid1, 'a');
    QVERIFY(inPlaceEditor(w.myGrid1));
    QTest::keyClicks(inPlaceEditor(w.myGrid1), "bc");
    QTest::keyClick(inPlaceEditor(w.myGrid1), Qt::Key_Return);
    QTRY_COMPARE(QString::fromStdString(w.table().name(4)), QString("abc"));  // committed after the key
    // Only the text is committed: the type 14 set before survives the typing.
    QCOMPARE(w.table().type(4), 14);
  }

  void clickColoursTheChannelLabels() {
    ChannelTableWidget w;
    Hooks hooks;
    hooks.attach(w.table());
    w.show();
    QTest::mouseClick(w.myGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.myGrid1->CellRect(kColComment, 6).center());
    // Clicking on row 6 colours label 5 fuchsia and all the others lime, since rows start at 1 and
    // labels at 0.
    for (int i = 0; i < kInputLines; ++i) QCOMPARE(hooks.labels[size_t(i)], i == 5 ? clFuchsia : clLime);
  }

  void applyRenamesTheRecordersChannels() {
    ChannelTableWidget w;
    OscModel recorder;
    recorder.addChannel(1, "a", 0, 1500, 0, 9, "");
    recorder.addChannel(3, "b", 0, 1500, 0, 9, "");
    int redraws = 0;
    recorder.onRedraw = [&] { ++redraws; };
    for (int n = 1; n <= kInputLines; ++n) {
      w.myGrid1->SetText(kColName, n, QString("канал %1").arg(n));
      w.myGrid1->SetValue(kColName, n, 10 + n);
    }
    w.setRecorderModel(&recorder);
    w.ApplyChanges->click();
    QCOMPARE(recorder.channelCount(), 2);
    QCOMPARE(recorder.Channels[0].name, std::string("канал 1"));
    QCOMPARE(recorder.Channels[1].name, std::string("канал 3"));
    QCOMPARE(recorder.channelById(1)->TypeCode, 11);
    QCOMPARE(recorder.channelById(3)->TypeCode, 13);
    // One apply asks the recorder for exactly one redraw.
    QCOMPARE(redraws, 1);
  }

  void applyLeavesUnnamedLinesAlone() {
    ChannelTableWidget w;
    OscModel recorder;
    recorder.addChannel(1, "a", 0, 1500, 0, 9, "");
    recorder.addChannel(3, "b", 0, 1500, 0, 7, "");
    recorder.addChannel(4, "c", 0, 1500, 0, 7, "");
    w.myGrid1->SetText(kColName, 1, "Датчик");
    w.myGrid1->SetValue(kColName, 1, 2);
    w.myGrid1->SetText(kColName, 4, "   ");
    w.setRecorderModel(&recorder);
    w.show();
    QTest::mouseClick(w.ApplyChanges, Qt::LeftButton);
    QCOMPARE(recorder.Channels[0].name, std::string("Датчик"));
    QCOMPARE(recorder.channelById(1)->TypeCode, 2);
    QCOMPARE(recorder.Channels[1].name, std::string("b"));
    QCOMPARE(recorder.channelById(3)->TypeCode, 7);
    QCOMPARE(recorder.Channels[2].name, std::string("c"));
    QCOMPARE(recorder.channelById(4)->TypeCode, 7);
  }

  void initClearsEveryValueButKeepsTexts() {
    ChannelTableWidget w;
    w.myGrid1->SetText(kColComment, 2, "комментарий");
    // Value 5 is put in every column of row 2, so init must clear each column and leave the
    // comment text.
    for (int col = 0; col < kChannelTableCols; ++col) w.myGrid1->SetValue(col, 2, 5);
    w.table().init();
    for (int col = 0; col < kChannelTableCols; ++col) QCOMPARE(w.myGrid1->Value(col, 2), 0);
    QCOMPARE(w.table().comment(2), std::string("комментарий"));
    // Asking for row 40, beyond the table, gives 0 rather than failing.
    QCOMPARE(w.myGrid1->Value(kColName, 40), 0);  // a row the column does not hold
  }

  void rangeCaptions_data() {
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("caption");
    // Bounds are in hundredths: when both are whole volts they print without decimals, and if
    // either has hundredths both get two decimals, as -500..1250 gives "-5.00..12.50".
    QTest::newRow("whole volts") << 0 << 1500 << "0..15";
    QTest::newRow("hundredths") << -150 << 150 << "-1.50..1.50";
    QTest::newRow("one bound with hundredths") << -500 << 1250 << "-5.00..12.50";
    QTest::newRow("negative whole volts") << -2000 << 2000 << "-20..20";
  }
  void rangeCaptions() {
    QFETCH(int, bottom);
    QFETCH(int, top);
    QFETCH(QString, caption);
    QCOMPARE(QString::fromStdString(rangeCaption(bottom, top)), caption);
  }

  void drawsSwatchCheckMarkAndRangeCaption() {
    fillTwoRanges(true);
    ChannelTableWidget w;
    w.resize(800, 320);
    w.setPaletteSource([](int line) { return line == 2 ? TColor(0x0080FF) : clBlack; });
    w.updateRangeCaptions();
    w.table().dblClick(kColEnable, 2);
    // Range 7 has no caption, so nothing may be drawn in that cell's caption area.
    w.myGrid1->SetValue(kColRange, 3, 7);  // beyond the two captions
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Moves the current cell away from the sampled cells, so no highlight changes their pixels.
    w.myGrid1->SetCurrentCell(kColComment, 8);  // no highlight on the cells looked at
    const QImage image = w.myGrid1->viewport()->grab().toImage();
    // The grab may be taken at a device pixel ratio above 1, so cell coordinates are scaled before
    // pixels are read.
    const qreal ratio = image.devicePixelRatio();
    auto scaled = [ratio](const QRect& r) {
      return QRect(qRound(r.left() * ratio), qRound(r.top() * ratio), qRound(r.width() * ratio),
                   qRound(r.height() * ratio));
    };

    const QRect line2 = w.myGrid1->CellRect(kColEnable, 2);
    QCOMPARE(image.pixelColor(scaled(QRect(line2.left() + 12, line2.center().y(), 1, 1)).topLeft()),
             colorOf(0x0080FF));
    QCOMPARE(image.pixelColor(scaled(QRect(line2.left(), line2.center().y(), 1, 1)).topLeft()), QColor(Qt::black));
    const QRect check(26 + 6, 2, 16, 16);
    const QRect line1 = w.myGrid1->CellRect(kColEnable, 1);
    QVERIFY(inkIn(image, scaled(check.translated(line2.topLeft()))) > 0);
    QCOMPARE(inkIn(image, scaled(check.translated(line1.topLeft()))), 0);

    // The caption area holds ink on row 1, where range 0 has the caption "0..15", and none on row
    // 3.
    const QRect captionArea(4, 1, 60, 20);
    QVERIFY(inkIn(image, scaled(captionArea.translated(w.myGrid1->CellRect(kColRange, 1).topLeft()))) > 0);
    QCOMPARE(inkIn(image, scaled(captionArea.translated(w.myGrid1->CellRect(kColRange, 3).topLeft()))), 0);
  }
};

QTEST_MAIN(TestChannelTable)
#include "test_channeltable.moc"
