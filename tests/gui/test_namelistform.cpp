// The names list TNamelistfrom and its editor TNameEditForm: loading both
// layouts and a damaged file, adding, editing, deleting, saving, choosing,
// and the editor's own rules.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/ui/nameeditform.h"
#include "app/ui/namelistform.h"
#include "app/ui/startup.h"
#include "common/ui/userprompt.h"
#include "recording/cp1251.h"
#include "tests/gui/messageboxes.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

NameEntry entry(const std::string& name, int32_t type) {
  NameEntry e;
  e.name = name;
  e.type = type;
  e.nameOnly = 0;
  e.units = "В";
  e.minimum = -150;
  e.maximum = 150;
  e.division = 50;
  return e;
}

// Reads the captions in ListBox1's own order, so the tests compare what the user sees rather than
// what entries() holds.
std::vector<std::string> shownNames(const TNamelistfrom& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListBox1->count(); ++i) names.push_back(list.ListBox1->item(i)->text().toStdString());
  return names;
}

// Runs the editor the way the user would finish it: OK through accept(),
// which may refuse.
bool finishWithOk(TNameEditForm& editor) {
  // QDialog::Rejected is 0. Setting it first means a refused accept() leaves the result at
  // Rejected, and a stale Accepted from an earlier run cannot pass as success.
  editor.setResult(0);
  editor.accept();
  return editor.result() == QDialog::Accepted;
}

// The events of a real double click: QTest::mouseDClick leaves out the
// second press, which the item views need to see.
void doubleClick(QWidget* widget, QPoint at) {
  // The sequence is a full click (press and release), a second press, the double-click event, then
  // the release. This is the order a real double click delivers.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  // The global position is mapped from the widget's own coordinates so both positions in the event
  // agree.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(widget, &dbl);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// A catalogue in `dir` holding `entries`; its path.
QString writeCatalogue(const TempDir& dir, const std::vector<NameEntry>& entries) {
  const std::string path = dir.file("namelist.dat");
  // An empty string means the save worked. Any error aborts the whole run with qFatal, because no
  // test can proceed without its catalogue.
  const std::string error = saveNameListFile(path, entries);
  if (!error.empty()) qFatal("cannot write the test catalogue: %s", error.c_str());
  return QString::fromStdString(path);
}

// The editor as adding leaves it.
void checkResetForAdd(TNameEditForm& e) {
  // Name-only is checked, so the scale group is disabled. The stronger-smoothing button is
  // disabled because plain smoothing is off.
  QVERIFY(e.nameE->text().isEmpty());
  QVERIFY(e.CheckBox1->isChecked());
  QVERIFY(!e.RzGroupBox1->isEnabled());
  QCOMPARE(e.MinValE->text(), QString("0.00"));
  QCOMPARE(e.MySuperEdit4->text(), QString("1.00"));
  QCOMPARE(e.MaxValE->text(), QString("10.00"));
  QCOMPARE(e.EDizmE->text(), QString("В"));
  QVERIFY(!e.InvBtn->isChecked());
  QVERIFY(!e.SpeedButton2->isChecked());
  QVERIFY(!e.SpeedButton3->isEnabled());
  QCOMPARE(e.smoothing(), 0);
}

// The editor filled from the odd entry of editingShowsAndReplacesTheEntry.
void checkFilledFromOddEntry(TNameEditForm& e) {
  // Type 13 is not in the type list and shows as the last choice. nameOnly 1 disables the scale
  // group. Smoothing 2 checks SpeedButton3.
  QCOMPARE(e.nameE->text(), QString("старое"));
  QCOMPARE(e.MinValE->text(), QString("-1.50"));
  QCOMPARE(e.MaxValE->text(), QString("1.50"));
  QCOMPARE(e.MySuperEdit4->text(), QString("0.50"));
  QCOMPARE(e.ComboBox1->currentIndex(), kTypeListCount - 1);
  QVERIFY(!e.RzGroupBox1->isEnabled());
  QVERIFY(e.SpeedButton3->isChecked());
  QCOMPARE(e.smoothing(), 2);
}

}  // namespace

class TestNamelistForm : public QObject {
  Q_OBJECT

  std::vector<QString> messages;
  // The answer the question handler gives every yes/no prompt. It is reset to yes before each
  // test.
  bool answerYes = true;


 private slots:
  // Runs before each test. Both plain messages and questions land in `messages`, so a test can
  // check exactly what the user would have been told or asked.
  void init() {
    messages.clear();
    answerYes = true;
    userprompt::setHandlers([this](const QString& text) { messages.push_back(text); },
                            [this](const QString& question) {
                              messages.push_back(question);
                              return answerYes;
                            });
  }
  // Clearing the handlers after each test matters because the closing test clears them the same
  // way so its question reaches a real box.
  void cleanup() { userprompt::setHandlers(nullptr, nullptr); }

  void missingFileGivesAnEmptyListQuietly() {
    TempDir dir;
    // The path names a file that was never written. Loading it must give an empty list with no
    // message.
    TNamelistfrom list(nullptr, nullptr, QString::fromStdString(dir.file("namelist.dat")));
    QCOMPARE(list.ListBox1->count(), 0);
    QVERIFY(messages.empty());
  }

  void readsTheOlderLayout() {
    TempDir dir;
    RecBytes old;
    // Holds a count of 3, then three names with their types 1, 7 and 5. The first name is stored
    // in cp1251 and must come back as UTF-8 text.
    old.i32(3).text(cp1251::fromUtf8("Зажигание")).i32(1).text("sync").i32(7).text("MAP").i32(5);
    writeBytes(dir.file("namelist.dat"), old.bytes);
    TNamelistfrom list(nullptr, nullptr, QString::fromStdString(dir.file("namelist.dat")));
    QCOMPARE(shownNames(list), (std::vector<std::string>{"Зажигание", "sync", "MAP"}));
    QCOMPARE(list.entries()[1].type, 7);
    QVERIFY(messages.empty());
  }

  void damagedFileIsReportedKeptAndSetAsideOnSave() {
    TempDir dir;
    const std::string path = dir.file("namelist.dat");
    const std::vector<uint8_t> damaged = RecBytes().i32(0).i32(1).i32(2).text("a").bytes;
    writeBytes(path, damaged);
    TNamelistfrom list(nullptr, nullptr, QString::fromStdString(path));
    QCOMPARE(int(messages.size()), 1);
    QVERIFY(messages[0].contains("повреждён"));
    QCOMPARE(list.ListBox1->count(), 0);
    // The list reports the damage but leaves the file byte for byte as it was.
    QCOMPARE(readBytes(path), damaged);

    // runEditor stands in for the modal editor. Each lambda fills the form and decides the
    // outcome, here OK with a new name.
    list.runEditor = [](TNameEditForm& editor) {
      editor.nameE->setText("новое");
      return finishWithOk(editor);
    };
    list.ACSpeedButton2->click();
    // Saving over the damaged file first keeps its bytes at damagedCopyPath. Then the new
    // catalogue, holding only the added entry, is written.
    list.SpeedButton2->click();
    QCOMPARE(readBytes(damagedCopyPath(path)), damaged);
    QCOMPARE(loadNameListFile(path).entries.size(), size_t(1));
  }

  void addingStartsFromTheResetEditor() {
    TempDir dir;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {entry("a", 1)}));
    list.runEditor = [](TNameEditForm& e) {
      checkResetForAdd(e);
      // Cancel: the list must stay at its single entry.
      return false;  // Cancel
    };
    list.ACSpeedButton2->click();
    QCOMPARE(list.ListBox1->count(), 1);  // Cancel adds nothing

    list.runEditor = [](TNameEditForm& e) {
      e.nameE->setText("Датчик");
      e.CheckBox1->setChecked(false);
      // Expected results of these inputs: a comma is read as a decimal point, so "-1,5" becomes
      // -150. A space groups digits, so "1 500.25" becomes 150025. The text "abc" cannot be read
      // and becomes 0. The 60 characters of units are cut to 50.
      e.MinValE->setText("-1,5");
      e.MaxValE->setText("1 500.25");
      e.MySuperEdit4->setText("abc");
      e.EDizmE->setText(QString(60, QChar(0x043A)));  // 60 x "к"
      e.SpeedButton2->setChecked(true);
      e.InvBtn->setChecked(true);
      e.ComboBox1->setCurrentIndex(2);
      return finishWithOk(e);
    };
    list.ACSpeedButton2->click();
    QCOMPARE(list.ListBox1->count(), 2);
    // The new entry is appended at the end and selected.
    QCOMPARE(list.selectedIndex(), 1);
    const NameEntry& added = list.entries()[1];
    QCOMPARE(added.name, std::string("Датчик"));
    QCOMPARE(added.minimum, -150);
    QCOMPARE(added.maximum, 150025);
    QCOMPARE(added.division, 0);  // unreadable reads as 0
    QCOMPARE(added.type, 2);
    QCOMPARE(int(added.nameOnly), 0);
    // SpeedButton2 alone gives smoothing 1, and InvBtn sets inverted.
    QCOMPARE(int(added.smoothing), 1);
    QCOMPARE(int(added.inverted), 1);
    QCOMPARE(QString::fromStdString(added.units).size(), 50);

    // The type list keeps its last choice; an empty name adds nothing.
    int typeShown = -1;
    // The editor is left with an empty name. Adding refuses it, so the count stays 2, while the
    // type list still shows index 2 from the previous add.
    list.runEditor = [&typeShown](TNameEditForm& e) {
      typeShown = e.ComboBox1->currentIndex();
      return finishWithOk(e);
    };
    list.ACSpeedButton2->click();
    QCOMPARE(typeShown, 2);
    QCOMPARE(list.ListBox1->count(), 2);
  }

  void editingShowsAndReplacesTheEntry() {
    TempDir dir;
    NameEntry odd = entry("старое", 13);  // a code the type list does not hold
    odd.smoothing = 2;
    odd.nameOnly = 1;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {entry("a", 1), odd}));
    list.selectIndex(1);
    list.runEditor = [](TNameEditForm& e) {
      checkFilledFromOddEntry(e);
      // Unlike adding, editing accepts an empty name and replaces the entry with it.
      e.nameE->clear();  // accepted when editing
      e.ComboBox1->setCurrentIndex(0);
      return finishWithOk(e);
    };
    list.ACSpeedButton1->click();
    QCOMPARE(list.ListBox1->count(), 2);
    QCOMPARE(list.entries()[1].name, std::string());
    QCOMPARE(list.entries()[1].type, 1);
  }

  void absurdNumberKeepsTheEditorOpen() {
    TempDir dir;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {}));
    list.runEditor = [](TNameEditForm& e) {
      e.nameE->setText("x");
      // The text cannot be taken as a maximum. accept() refuses it, shows a message quoting the
      // text, and nothing is added.
      e.MaxValE->setText("1e30");
      return finishWithOk(e);
    };
    list.ACSpeedButton2->click();
    QCOMPARE(list.ListBox1->count(), 0);
    QCOMPARE(int(messages.size()), 1);
    QVERIFY(messages[0].contains("1e30"));
  }

  void deletingAsksAndSelectsTheLineBefore() {
    TempDir dir;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {entry("a", 1), entry("b", 2), entry("c", 3)}));
    list.selectIndex(2);
    // With a no answer, the question "Удалить?" is asked and all three lines stay.
    answerYes = false;
    list.ACSpeedButton3->click();
    QCOMPARE(messages, (std::vector<QString>{"Удалить?"}));
    QCOMPARE(list.ListBox1->count(), 3);

    answerYes = true;
    list.ACSpeedButton3->click();
    QCOMPARE(shownNames(list), (std::vector<std::string>{"a", "b"}));
    // Deleting the last line, "c", selects the line before it, index 1.
    QCOMPARE(list.selectedIndex(), 1);
    list.selectIndex(0);
    list.ACSpeedButton3->click();
    QCOMPARE(shownNames(list), (std::vector<std::string>{"b"}));
    // After deleting the first line there is no line before it, so nothing is selected and the
    // delete button is disabled.
    QCOMPARE(list.selectedIndex(), -1);
    QVERIFY(!list.ACSpeedButton3->isEnabled());
  }

  void savingWritesTheCurrentLayout() {
    TempDir dir;
    const QString path = writeCatalogue(dir, {});
    TNamelistfrom list(nullptr, nullptr, path);
    list.runEditor = [](TNameEditForm& e) {
      e.nameE->setText("Форсунка");
      e.CheckBox1->setChecked(false);
      return finishWithOk(e);
    };
    list.ACSpeedButton2->click();
    list.SpeedButton2->click();
    QVERIFY(messages.empty());
    // The file must equal serializeNameList of the list's entries, byte for byte, even though the
    // starting file was written with saveNameListFile.
    QCOMPARE(readBytes(path.toStdString()), serializeNameList(list.entries()));
  }

  // Qt's Russian button captions come from the translation the program
  // loads at start; the question is the real box, answered by a click.
  void unsavedChangesAreAskedAboutOnClosing_data() {
    // Each row pairs a close method with an answer. Да through the Отмена button saves and closes.
    // Нет through Escape drops the addition and closes. Отмена through the close box keeps the
    // window, with the addition unsaved.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("how");  // 0 the Отмена button, 1 Escape, 2 the close box
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QStringList>("inFile");
    QTest::addColumn<QStringList>("inList");
    const QStringList before{"a"}, after{"a", "новое"};
    QTest::newRow("Да saves") << "Да" << 0 << false << after << after;
    QTest::newRow("Нет drops the changes") << "Нет" << 1 << false << before << before;
    QTest::newRow("Отмена keeps the window") << "Отмена" << 2 << true << before << after;
  }
  void unsavedChangesAreAskedAboutOnClosing() {
    QFETCH(QString, answer);
    QFETCH(int, how);
    QFETCH(bool, stillOpen);
    QFETCH(QStringList, inFile);
    QFETCH(QStringList, inList);
    // Qt's standard buttons take their Russian captions from this translation.
    QVERIFY(installRussianTranslation(*qApp));
    // With no handlers, the question appears as a real message box, which `boxes` answers.
    userprompt::setHandlers(nullptr, nullptr);
    TempDir dir;
    const QString path = writeCatalogue(dir, {entry("a", 1)});
    TNamelistfrom list(nullptr, nullptr, path);
    list.runEditor = [](TNameEditForm& e) {
      e.nameE->setText("новое");
      return finishWithOk(e);
    };
    list.show();
    // Mouse clicks reach the buttons only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(list.ACSpeedButton2, Qt::LeftButton);
    // Answers the box with the caption in `answer` and records the box's text and button captions
    // for the checks below.
    MessageBoxAnswerer boxes({answer});
    if (how == 0) QTest::mouseClick(list.cancelButton, Qt::LeftButton);
    if (how == 1) QTest::keyClick(list.ListBox1, Qt::Key_Escape);
    if (how == 2) list.close();
    QCOMPARE(boxes.texts, QStringList{"Список наименований каналов изменён. Сохранить изменения?"});
    // Sorting makes the check independent of the order in which the box lays out its buttons.
    boxes.buttons.sort();
    QCOMPARE(boxes.buttons, (QStringList{"Да", "Нет", "Отмена"}));
    QCOMPARE(list.isVisible(), stillOpen);
    auto names = [](const std::vector<NameEntry>& entries) {
      QStringList out;
      for (const NameEntry& e : entries) out << QString::fromStdString(e.name);
      return out;
    };
    QCOMPARE(names(loadNameListFile(path.toStdString()).entries), inFile);
    QCOMPARE(names(list.entries()), inList);

    // Nothing changed since: closing asks nothing.
    boxes.texts.clear();
    // After Отмена the addition is still unsaved, so it is saved first. The final close then has
    // no question to ask.
    if (stillOpen) list.SpeedButton2->click();
    list.close();
    QVERIFY(!list.isVisible());
    QCOMPARE(boxes.texts, QStringList{});
  }

  void editorButtonsSpeakRussian() {
    QVERIFY(installRussianTranslation(*qApp));
    TNameEditForm editor;
    QStringList captions;
    // The '&' mnemonic markers are stripped before comparing captions.
    for (QAbstractButton* button : editor.buttons->buttons()) captions << button->text().remove('&');
    captions.sort();
    QCOMPARE(captions, (QStringList{"ОК", "Отмена"}));
  }

  void choosing_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter on a line") << true << int(Qt::Key_Return) << false << int(QDialog::Accepted);
    QTest::newRow("Escape on a line") << true << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
    // With nothing selected, Enter and Escape leave the window open and the result untouched at
    // -1.
    QTest::newRow("Enter, nothing selected") << false << int(Qt::Key_Return) << true << -1;
    QTest::newRow("Escape, nothing selected") << false << int(Qt::Key_Escape) << true << -1;
  }
  void choosing() {
    QFETCH(bool, selected);
    QFETCH(int, key);
    QFETCH(bool, stillOpen);
    QFETCH(int, result);
    TempDir dir;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {entry("a", 1), entry("b", 8)}));
    list.show();
    // -1 is neither Accepted (1) nor Rejected (0). It shows whether a key set any result at all.
    list.setResult(-1);
    list.selectIndex(selected ? 1 : -1);
    QTest::keyClick(list.ListBox1, Qt::Key(key));
    QCOMPARE(list.isVisible(), stillOpen);
    QCOMPARE(list.result(), result);
    // chosen() must return the whole selected entry, not just its name.
    if (result == QDialog::Accepted) QCOMPARE(list.chosen(), entry("b", 8));
  }

  void doubleClickChoosesTheLine() {
    TempDir dir;
    TNamelistfrom list(nullptr, nullptr, writeCatalogue(dir, {entry("a", 1), entry("b", 8)}));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));  // the list lays out its lines late
    const QRect line = list.ListBox1->visualItemRect(list.ListBox1->item(0));
    QVERIFY(line.isValid());
    // Item views take mouse events on their viewport, not on the view itself, so the click is sent
    // there.
    doubleClick(list.ListBox1->viewport(), line.center());
    QCOMPARE(list.result(), int(QDialog::Accepted));
    QCOMPARE(list.chosen(), entry("a", 1));
  }

  void editorSmoothingButtons_data() {
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<bool>("stronger");
    QTest::addColumn<int>("smoothing");
    // Smoothing is 0 whenever SpeedButton2 ends unchecked, even with SpeedButton3 checked. It is 1
    // for SpeedButton2 alone and 2 for both.
    QTest::newRow("up, up") << false << false << 0;
    QTest::newRow("up, down") << false << true << 0;
    QTest::newRow("down, up") << true << false << 1;
    QTest::newRow("down, down") << true << true << 2;
  }
  void editorSmoothingButtons() {
    QFETCH(bool, smooth);
    QFETCH(bool, stronger);
    QFETCH(int, smoothing);
    TNameEditForm editor;
    // Clearing name-only enables the scale group, as editorNameOnlyDisablesTheScale checks.
    editor.CheckBox1->setChecked(false);
    // SpeedButton2 is checked first so SpeedButton3 can take `stronger`. SpeedButton2 then takes
    // the row's value; if that unchecks it, SpeedButton3 is disabled.
    editor.SpeedButton2->setChecked(true);
    editor.SpeedButton3->setChecked(stronger);
    editor.SpeedButton2->setChecked(smooth);
    QCOMPARE(editor.SpeedButton3->isEnabled(), smooth);
    QCOMPARE(editor.smoothing(), smoothing);
  }

  void editorNameOnlyDisablesTheScale() {
    TNameEditForm editor;
    editor.CheckBox1->setChecked(false);
    QVERIFY(editor.RzGroupBox1->isEnabled());
    editor.CheckBox1->setChecked(true);
    QVERIFY(!editor.RzGroupBox1->isEnabled());
  }

  void editorTypeChoiceNamesTheEntry() {
    TNameEditForm editor;
    editor.nameE->setText("своё");
    // activated is emitted by hand because setCurrentIndex does not emit it, and it is the signal
    // the editor reacts to. Choosing the last type keeps a typed name, while choosing index 2
    // replaces the name with that item's caption.
    emit editor.ComboBox1->activated(kTypeListCount - 1);
    QCOMPARE(editor.nameE->text(), QString("своё"));
    emit editor.ComboBox1->activated(2);
    QCOMPARE(editor.nameE->text(), editor.ComboBox1->itemText(2));
  }
};

// QTEST_MAIN creates the application and runs every private slot. Because the class with Q_OBJECT
// is defined in this .cpp, the moc output is included here.
QTEST_MAIN(TestNamelistForm)
#include "test_namelistform.moc"
