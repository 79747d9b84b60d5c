// Configuration files and the configuration base through the oscilloscope
// page's menu, the name prompt and the base window, under the offscreen
// platform: what one run writes the next reads back the same, damage
// changes nothing, the menu follows the base, and the oscilloscope's start
// repeats the last choice.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/appfiles.h"
#include "app/ui/cfgform.h"
#include "app/ui/configmenu.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/oscpage.h"
#include "app/ui/savecfgform.h"
#include "common/ui/userprompt.h"
#include "tests/gui/dialoganswers.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"

namespace {

// QString::fromStdString decodes UTF-8, so the Cyrillic file and channel names used below arrive
// intact.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The main window on the oscilloscope page, its view of a given height.
std::unique_ptr<TForm1> oscilloscopeForm() {
  auto form = std::make_unique<TForm1>();
  form->resize(1200, 800);
  form->setPage(Page::Oscilloscope);
  form->show();
  // A window that is never exposed only gives a warning, so the test goes on and fails later at a
  // check rather than here.
  if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not exposed");
  return form;
}

// Channels 3 and 1 in that order, as a live set-up the oscilloscope would make.
void twoChannels(ToscDrawWindow& view) {
  // Clears whatever channels the view holds, so the later order check against "3,1" sees only the
  // two channels added here.
  view.model.resetForLoad(kStreamRecording);
  view.model.addChannel(3, "Форсунка", -1500, 1500, 2, 5, "");
  view.model.addChannel(1, "Зажигание", 0, 2000, 1, 9, "");
  // Each field below gets a value other than its default, so a load that dropped the field would
  // show up in the round-trip test.
  view.model.channelById(3)->Scale = 2.5;
  view.model.channelById(3)->TraceMode = 1;  // as its type (5) is drawn in any case
  view.model.channelById(1)->PulseMeasure = 1;
  view.model.channelById(1)->PulseEdges = 0xCC;
  view.model.channelById(1)->PulseLevelMode = 2;
  // The heights are fractions of the view's own height, and the round-trip test compares them with
  // draw1->height() / 4 in the same window.
  view.model.channelById(1)->BandHeight = view.height() / 4;
  view.model.channelById(1)->TraceHeight = view.height() / 5;
  // Runs after the heights are set, since the base positions come from them.
  view.model.computeBaseY();
}

// The name prompt answered with `name` (OK).
ModalAnswerer<TSaveSFGForm>::Answer typeName(const QString& name) {
  // The field is cleared first so that the typed name replaces whatever it holds, and the click on
  // RzButton1 is the OK.
  return [name](TSaveSFGForm* prompt) {
    prompt->Edit1->clear();
    typeText(prompt->Edit1, name);
    prompt->RzButton1->click();
  };
}

// A recording of channels 1 and 2 to replay.
QString replayRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(200000).i32(20000);
  // There are 200000 frames of two bytes each: the first byte wraps every 256 frames and the
  // second goes up one step every 7 frames.
  for (int f = 0; f < 200000; ++f) b.u8(uint8_t(f)).u8(uint8_t(f / 7));
  writeBytes(dir.file("replay.osd"), b.bytes);
  return q(dir.file("replay.osd"));
}

}  // namespace

// messages gathers every text shown through userprompt, and each test can then require none, or
// exactly one with given words.
class TestConfigurations : public QObject {
  Q_OBJECT

  QStringList messages;
  std::unique_ptr<TempDir> files;

 private slots:
  void initTestCase() {
    files = std::make_unique<TempDir>();
    // One temporary folder serves the whole run, so configFolder() and configBasePath() resolve
    // under it, with a DEMO folder inside.
    setProgramFiles({files->path(), files->path() / "DEMO", {}});
  }

  void init() {
    messages.clear();
    // Every message is recorded instead of shown, and every question is answered false.
    userprompt::setHandlers([this](const QString& text) { messages << text; }, [](const QString&) { return false; });
    // Removing the folder before each test keeps the files and the base left by earlier tests from
    // reaching this one.
    std::filesystem::remove_all(configFolder());
  }

  void theNamePromptTakesOnlyNamesOfFiles() {
    TSaveSFGForm prompt;
    // The empty name, blanks only, a slash and the dot names all keep OK disabled, while spaces at
    // the ends and a dot inside a name are allowed.
    for (const char* bad : {"", "   ", "a/b", "..", "."}) {
      prompt.Edit1->setText(bad);
      QVERIFY2(!prompt.RzButton1->isEnabled(), bad);
    }
    for (const char* good : {"Форсунки", " с пробелом ", "a.b"}) {
      prompt.Edit1->setText(good);
      QVERIFY2(prompt.RzButton1->isEnabled(), good);
    }
  }

  // Saved under the name as typed, read back into the view and the page,
  // and written again byte for byte the same.
  void aConfigurationComesBackAsItWasSaved() {
    auto form = oscilloscopeForm();
    OscilloscopePage& page = *form->oscPage;
    twoChannels(*form->draw1);
    // Each change is followed by its handler, so the view takes the value: after loading,
    // ScreenLengthMS() is 5 and TicksTime is 4.
    page.ComboBox5->setCurrentText("5 ms");
    page.SetOSCScreenLength();
    page.ComboBox2->setCurrentText("0.4");
    page.ComboBox2Change();
    page.DownRise->setChecked(true);
    // A comma is typed, and the load is expected to give "1.25" back.
    page.UPEdit->setText("1,25");
    page.TriggerLevel = 77;
    page.SynxBtn->setChecked(true);
    ModalAnswerer<TSaveSFGForm> prompt({typeName("Форсунки ")});
    form->configs->N28->trigger();
    // The file keeps the name exactly as typed, trailing space included, with .cfg added.
    const std::string path = configFolder() + "/Форсунки .cfg";
    const std::vector<uint8_t> saved = readBytes(path);
    QVERIFY(!saved.empty());

    // Another set-up meanwhile.
    form->draw1->model.resetForLoad(kStreamRecording);
    form->draw1->model.addChannel(5, "x", 0, 100, 0, 9, "");
    page.ComboBox5->setCurrentText("1 sec");
    page.UPRise->setChecked(true);
    page.SynxBtn->setChecked(false);
    QVERIFY(form->configs->loadConfiguration(q(path)));
    OscModel& view = form->draw1->model;
    QCOMPARE(QString::fromStdString(view.idList()), QString("3,1"));
    // Colours go by a channel's place in the list, not by its id: channel 3 comes first and takes
    // Palette[1], and channel 1 takes Palette[2].
    QCOMPARE(view.channelById(3)->Color, form->Palette[1]);  // colours by place
    QCOMPARE(view.channelById(1)->Color, form->Palette[2]);
    QCOMPARE(view.channelById(1)->BandHeight, form->draw1->height() / 4);
    QCOMPARE(view.channelById(3)->Scale, 2.5);
    QCOMPARE(view.channelById(1)->PulseEdges, 0xCC);
    QCOMPARE(view.SelectedId, 1);
    QCOMPARE(page.ComboBox5->currentText(), QString("5 ms"));
    QCOMPARE(form->draw1->ScreenLengthMS(), 5);
    QCOMPARE(page.ComboBox2->currentText(), QString("0.4"));
    QCOMPARE(form->draw1->TicksTime, 4);
    QVERIFY(page.DownRise->isChecked());
    QVERIFY(page.SynxBtn->isChecked());
    QVERIFY(page.drCenter->isEnabled());  // the trigger button's rules ran
    QCOMPARE(page.UPEdit->text(), QString("1.25"));
    QCOMPARE(int(page.TriggerLevel), 77);
    QVERIFY(messages.isEmpty());

    // Saving the loaded set-up gives the same bytes, so any field the load skipped or changed
    // would make this comparison fail.
    ModalAnswerer<TSaveSFGForm> again({typeName("again")});
    form->configs->N28->trigger();
    QCOMPARE(readBytes(configFolder() + "/again.cfg"), saved);
  }

  void aTimeBaseTheListLacksSelectsNothing() {
    auto form = oscilloscopeForm();
    OscilloscopePage& page = *form->oscPage;
    twoChannels(*form->draw1);
    page.ComboBox5->setCurrentText("5 ms");
    ModalAnswerer<TSaveSFGForm> prompt({typeName("five")});
    form->configs->N28->trigger();
    // The saved time base is no longer in the list, and after the load the combo box selects
    // nothing rather than keeping "20 ms".
    page.ComboBox5->removeItem(page.ComboBox5->findText("5 ms"));
    page.ComboBox5->setCurrentText("20 ms");
    QVERIFY(form->configs->loadConfiguration(q(configFolder() + "/five.cfg")));
    QCOMPARE(page.ComboBox5->currentIndex(), -1);
    QCOMPARE(page.ComboBox5->currentText(), QString());
  }

  void aDamagedFileChangesNothing() {
    auto form = oscilloscopeForm();
    twoChannels(*form->draw1);
    ModalAnswerer<TSaveSFGForm> prompt({typeName("good")});
    form->configs->N28->trigger();
    std::vector<uint8_t> bytes = readBytes(configFolder() + "/good.cfg");
    struct Case {
      const char* name;
      std::vector<uint8_t> bytes;
      QString message;
    };
    // The page's fields take 21 bytes here: 30 from the end is inside channel 2.
    std::vector<uint8_t> otherMagic = bytes, otherVersion = bytes, cut(bytes.begin(), bytes.end() - 30);
    // Only the first byte is changed here, and only byte 13 in the next copy, so each case breaks
    // one thing at a time.
    otherMagic[0] = 'X';
    otherVersion[13] = 2;
    const Case cases[] = {{"magic", otherMagic, "Ошибка чтения файла конфигурации! 1"},
                          {"version", otherVersion, "Ошибка чтения файла конфигурации! 2"},
                          {"cut", cut, "Ошибка чтения файла конфигурации!\nФайл обрывается на канале 2"}};
    // This is a set-up unlike the saved one; after each failed load both the channel list and the
    // time base must still be this.
    form->draw1->model.resetForLoad(kStreamRecording);
    form->draw1->model.addChannel(7, "seven", 0, 100, 0, 9, "");
    form->oscPage->ComboBox5->setCurrentText("2 sec");
    for (const Case& c : cases) {
      messages.clear();
      const std::string path = configFolder() + "/" + c.name + ".cfg";
      writeBytes(path, c.bytes);
      // Each damaged file must fail to load, with exactly one message and no change to the view,
      // the page or the file itself.
      QVERIFY(!form->configs->loadConfiguration(q(path)));
      QCOMPARE(messages.size(), 1);
      QVERIFY2(messages[0].startsWith(c.message), qPrintable(messages[0]));
      QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("7"));
      QCOMPARE(form->oscPage->ComboBox5->currentText(), QString("2 sec"));
      QCOMPARE(readBytes(path), c.bytes);
    }
  }

  // Folders and entries made in the base window; the menu shows them, an
  // entry loads its file, the button repeats the choice.
  void theBaseAndItsMenu() {
    auto form = oscilloscopeForm();
    twoChannels(*form->draw1);
    ModalAnswerer<TSaveSFGForm> prompt({typeName("inj")});
    form->configs->N28->trigger();
    TCFGForm& base = *form->cfgForm;
    // chooseFile is replaced so no file dialog opens, and it always answers inj.cfg in the folder
    // it is given.
    base.chooseFile = [](const QString& folder, const QString&) { return folder + "/inj.cfg"; };
    ModalAnswerer<TCFGForm> edit({[](TCFGForm* w) {
      // Two folders are made here, "Пустая" with nothing else and "Бензин" with "впрыск" from
      // Edit3, the second of which receives the three entries below.
      w->BitBtn1->click();
      typeText(w->Edit1, "Пустая");
      w->BitBtn1->click();
      typeText(w->Edit1, "Бензин");
      typeText(w->Edit3, "впрыск");
      for (const char* name : {"Форсунки", "Зажигание", "Распредвал"}) {
        w->BitBtn5->click();
        QCOMPARE(w->pageControl->currentWidget(), w->TabSheet2);
        typeText(w->Edit2, name);
      }
      w->ItemsList->setCurrentRow(0);
      // Only the file's name is kept, not its folder, so the entry holds "inj.cfg".
      w->Edit5Button->click();
      QCOMPARE(w->Edit5->text(), QString("inj.cfg"));
      w->closeButton->click();
    }});
    form->configs->N27->trigger();
    // One modal run of the base window covers the whole edit.
    QCOMPARE(edit.answered, 1);
    const ConfigBase expected = {
        TCFGDataItem{"", "Пустая", {}},
        TCFGDataItem{"впрыск", "Бензин",
                     {TCFGDataSubItem{"inj.cfg", "", "Форсунки"}, TCFGDataSubItem{"", "", "Зажигание"},
                      TCFGDataSubItem{"", "", "Распредвал"}}}};
    QCOMPARE(base.base(), expected);
    // These are the bytes written once the window closed; the window built next reads them back
    // from disk.
    const std::vector<uint8_t> written = readBytes(configBasePath());
    TCFGForm reread;
    QCOMPARE(reread.base(), expected);
    QCOMPARE(reread.FolderList->count(), 2);
    QCOMPARE(reread.ItemsList->count(), 0);  // the first folder, selected, has none
    reread.FolderList->setCurrentRow(1);
    QCOMPARE(reread.ItemsList->count(), 3);
    QCOMPARE(reread.Edit2->text(), QString("Форсунки"));
    QCOMPARE(reread.Edit5->text(), QString("inj.cfg"));
    // Accepting with no change writes the base again, and the bytes must match.
    reread.accept();
    QCOMPARE(readBytes(configBasePath()), written);

    // The menu: two folders before the fixed items, only the second with
    // entries and tag 1.
    const QList<QAction*> items = form->configs->AdvPopupMenu1->actions();
    QCOMPARE(items[0]->text(), QString("Пустая"));
    QCOMPARE(items[0]->data().toInt(), 0);
    QVERIFY(!items[0]->menu());
    QCOMPARE(items[1]->text(), QString("Бензин"));
    QCOMPARE(items[1]->data().toInt(), 1);
    QVERIFY(items[1]->menu());
    QCOMPARE(items[1]->menu()->actions().size(), 3);
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items.mid(3), (QList<QAction*>{form->configs->N30, form->configs->N28, form->configs->N27}));

    form->draw1->model.resetForLoad(kStreamRecording);
    items[1]->menu()->actions()[0]->trigger();  // Форсунки: inj.cfg
    QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("3,1"));
    // The choice's tag is the folder's index, 1 for "Бензин".
    QCOMPARE(form->configs->choiceTag(), 1);
    QCOMPARE(form->configs->RzToolButton1->text(), QString("Форсунки"));
    form->draw1->model.resetForLoad(kStreamRecording);
    // The button repeats the last choice and loads inj.cfg again into the emptied view.
    form->configs->RzToolButton1->click();
    QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("3,1"));

    // An entry without a file loads the file named after it: none here.
    items[1]->menu()->actions()[1]->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains("Зажигание.cfg"));

    // After this trigger the tag becomes 2 and the button takes this action's text.
    form->configs->N30->trigger();
    QCOMPARE(form->configs->choiceTag(), 2);
    QCOMPARE(form->configs->RzToolButton1->text(), form->configs->N30->text());
  }

  void aDamagedBaseIsEmptyAndKeptAside() {
    std::filesystem::create_directories(configFolder());
    // The file begins with the base's header, but what follows it is not a base the loader
    // accepts.
    writeBytes(configBasePath(), {'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'B', 'A', 'S', 'E', 1, 9, 0});
    const std::vector<uint8_t> damaged = readBytes(configBasePath());
    TCFGForm base;
    // A damaged base reads as empty, without a message, and with no folder or entry the name
    // fields stay disabled.
    QVERIFY(base.base().empty());
    QVERIFY(messages.isEmpty());
    QVERIFY(!base.Edit1->isEnabled());
    QVERIFY(!base.Edit2->isEnabled());
    // Accepting keeps the damaged bytes as .bak and writes a new base in their place, which then
    // loads.
    base.accept();
    QCOMPARE(readBytes(configBasePath() + ".bak"), damaged);
    QCOMPARE(loadConfigBase(configBasePath()).state, ConfigBaseLoad::Loaded);
  }

  // The oscilloscope's start repeats the choice: a configuration of its own
  // channels is applied, one of others only named in the status bar.
  void theStartRepeatsTheLastChoice() {
    TempDir dir;
    auto form = oscilloscopeForm();
    OscilloscopePage& page = *form->oscPage;
    // The file dialog is replaced, and every start replays the recording of channels 1 and 2 made
    // above.
    page.chooseReplayFile = [file = replayRecording(dir)] { return file; };
    page.OscInitBtnClick();
    QVERIFY(form->Running);
    QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("1,2"));
    // Scale 7.5 marks this set-up, so the later start shows that replay.cfg was applied.
    form->draw1->model.channelById(2)->Scale = 7.5;
    // Two saves follow: "replay" with the running channels 1 and 2, then "other" with channels 3
    // and 1.
    ModalAnswerer<TSaveSFGForm> prompt({typeName("replay"), typeName("other")});
    form->configs->N28->trigger();
    // While it runs, a configuration of other channels is refused.
    twoChannels(*form->draw1);
    form->configs->N28->trigger();
    // This click stops the run.
    page.OscInitBtnClick();
    QVERIFY(!form->Running);

    form->configs->chooseEntry({"replay.cfg", "", "replay"});
    // The start applies the chosen replay.cfg, since its channels match the replay's.
    page.OscInitBtnClick();
    QVERIFY(form->Running);
    QCOMPARE(form->draw1->model.channelById(2)->Scale, 7.5);
    QVERIFY(!form->configs->loadConfiguration(q(configFolder() + "/other.cfg")));
    QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("1,2"));
    // This click stops the run again.
    page.OscInitBtnClick();

    form->configs->chooseEntry({"other.cfg", "", "other"});
    messages.clear();
    // The chosen file is for channels 3 and 1, so the start keeps 1 and 2, names the file in the
    // status bar and shows no message.
    page.OscInitBtnClick();
    QVERIFY(form->Running);
    QCOMPARE(QString::fromStdString(form->draw1->model.idList()), QString("1,2"));
    QVERIFY(form->StatusPanel[2]->text().contains("для других каналов"));
    QVERIFY(messages.isEmpty());
    page.OscInitBtnClick();
  }
};

QTEST_MAIN(TestConfigurations)
#include "test_configurations.moc"
