// The settings pages under the offscreen platform: colours chosen on them
// reach the channel table and the views, and everything on them comes back
// after a restart.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include "app/appfiles.h"
#include "app/ui/channeltablewidget.h"
#include "common/ui/colorbutton.h"
#include "app/ui/mainUnit.h"
#include "common/ui/mygrid.h"
#include "app/ui/settingspages.h"
#include "common/ui/userprompt.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"
#include "common/ui/qtpaint.h"

namespace {

// Chooses `colour` in the next colour dialog.
void answerColour(TColor colour) {
  // The chooser stays set after one use, so every following colour dialog returns `colour` until
  // cleanup clears it.
  ColorButton::chooser() = [colour](QWidget*, TColor) -> std::optional<TColor> { return colour; };
}

// A recording of line 3 only.
QString lineThreeRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(241).descriptor(240, 3, "три", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(1000).i32(10000);
  for (int f = 0; f < 1000; ++f) b.u8(uint8_t(f));
  writeBytes(dir.file("three.osd"), b.bytes);
  return QString::fromStdString(dir.file("three.osd"));
}

// Keys are read inside the settings group, so they come back without the group prefix, like
// "ComboBox1".
QMap<QString, QVariant> storedSettings() {
  QSettings settings;
  QMap<QString, QVariant> values;
  settings.beginGroup("settings");
  for (const QString& key : settings.allKeys()) values[key] = settings.value(key);
  return values;
}

}  // namespace

class TestSettings : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> files;

 private slots:
  void initTestCase() {
    files = std::make_unique<TempDir>();
    setProgramFiles({files->path(), files->path() / "DEMO", {}});
    // Messages are dropped and questions are answered no for every test.
    userprompt::setHandlers([](const QString&) {}, [](const QString&) { return false; });
  }

  // Each test starts from the defaults, and the restart test sees only what its first window
  // stored.
  void init() { QSettings().clear(); }

  // Leaves no chooser behind, so a later test cannot pick up a colour set here.
  void cleanup() { ColorButton::chooser() = nullptr; }

  // A new colour for line 3: its square in the channel table and channels
  // made from now on; channels that exist keep theirs.
  void aLineColourReachesNewChannelsOnly() {
    TempDir dir;
    TForm1 form;
    form.resize(900, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openFromCommand(lineThreeRecording(dir));
    const TColor before = form.draw->model.channelById(3)->Color;
    QCOMPARE(before, kDefaultPalette[3]);
    answerColour(0x123456);
    form.Settings->CB[2]->click();
    QCOMPARE(form.Settings->CB[2]->color(), TColor(0x123456));
    QCOMPARE(form.Palette[3], TColor(0x123456));
    // The channel that already exists keeps the colour it had before.
    QCOMPARE(form.draw->model.channelById(3)->Color, before);

    form.setPage(Page::Channels);
    QApplication::processEvents();
    const QRect square = form.myGrid1->CellRect(0, 3).adjusted(2, 2, 0, -2);
    const QImage table = form.myGrid1->viewport()->grab().toImage();
    QCOMPARE(table.pixelColor(square.left() + 5, square.center().y()), toQColor(0x123456));

    // Opening the recording again makes new channels, and these take the new colour.
    form.openFromCommand(lineThreeRecording(dir));
    QCOMPARE(form.draw->model.channelById(3)->Color, TColor(0x123456));
  }

  void viewColoursGoToTheRecorderAndTheMotorTester() {
    TForm1 form;
    answerColour(0x0000AA);
    form.Settings->BackColor->click();
    answerColour(0x00AA00);
    form.Settings->ColorButton971->click();
    answerColour(0xAA0000);
    form.Settings->ColorButton972->click();
    // The background, the axis labels and the second text colour are all applied to both views.
    for (ToscDrawWindow* view : {form.draw, form.Draw2}) {
      QCOMPARE(view->backgroundColor, TColor(0x0000AA));
      QCOMPARE(view->axisLabelColor, TColor(0x00AA00));
      QCOMPARE(view->secondTextColor, TColor(0xAA0000));
    }
    QCOMPARE(form.draw1->backgroundColor, clBlack);  // the oscilloscope keeps its own
    answerColour(0x445566);
    form.Settings->M2ColorButton->click();
    QCOMPARE(form.draw->m2color(), TColor(0x445566));
    QCOMPARE(form.Draw2->m2color(), TColor(0x445566));
    answerColour(0x203040);
    form.Settings->PanelColorButton->click();
    // The panel colour reaches both panels through their Window role.
    QCOMPARE(form.findChild<QWidget*>("Panel2")->palette().color(QPalette::Window), toQColor(0x203040));
    QCOMPARE(form.findChild<QWidget*>("Panel12")->palette().color(QPalette::Window), toQColor(0x203040));
    // A cancelled choice changes nothing.
    ColorButton::chooser() = [](QWidget*, TColor) -> std::optional<TColor> { return std::nullopt; };
    form.Settings->BackColor->click();
    QCOMPARE(form.draw->backgroundColor, TColor(0x0000AA));
  }

  // What one run leaves, the next restores and applies; stored again, it
  // is the same.
  void aRestartKeepsEverything() {
    {
      // The first window lives only in this block, so it is destroyed, after storing its settings
      // on close, before the second is built.
      TForm1 first;
      SettingsPages& s = *first.Settings;
      const std::pair<ColorButton*, TColor> colours[] = {
          {s.CB[0], 0x010203}, {s.CB[7], 0x0A0B0C}, {s.BackColor, 0x111111}, {s.ColorButton971, 0x222222},
          {s.ColorButton972, 0x333333}, {s.M1ColorButton, 0x444444}, {s.M2ColorButton, 0x555555},
          {s.RColor, 0x666666}, {s.ColdSparkColorBtn, 0x777777}};
      for (auto [button, colour] : colours) {
        answerColour(colour);
        button->click();
      }
      s.ComboBox1->setCurrentIndex(3);
      s.USBBufferSize->setText("65536");
      s.USBDelayEdit->setText("25");
      s.ChOffset->setChecked(true);
      s.RzSpinEdit1->setValue(33);
      s.RadioGroup1->button(1)->click();
      first.show();
      first.close();
    }
    const QMap<QString, QVariant> stored = storedSettings();
    // A lower bound on how many keys one close writes.
    QVERIFY(stored.size() >= 30);
    TForm1 second;
    SettingsPages& s = *second.Settings;
    QCOMPARE(second.Palette[1], TColor(0x010203));
    QCOMPARE(second.Palette[8], TColor(0x0A0B0C));
    QCOMPARE(second.draw->model.Palette[1], TColor(0x010203));
    QCOMPARE(second.draw->backgroundColor, TColor(0x111111));
    QCOMPARE(second.draw->axisLabelColor, TColor(0x222222));
    QCOMPARE(second.draw->secondTextColor, TColor(0x333333));
    QCOMPARE(second.Draw2->backgroundColor, TColor(0x111111));
    QCOMPARE(second.draw->m1color(), TColor(0x444444));
    QCOMPARE(second.Draw2->m2color(), TColor(0x555555));
    QCOMPARE(s.RColor->color(), TColor(0x666666));
    QCOMPARE(s.ColdSparkColorBtn->color(), TColor(0x777777));
    QCOMPARE(s.ComboBox1->currentIndex(), 3);
    QCOMPARE(second.USBBufferSize->text(), QString("65536"));
    QCOMPARE(second.USBDelayEdit->text(), QString("25"));
    QVERIFY(second.ChOffset->isChecked());
    QCOMPARE(s.RzSpinEdit1->value(), 33);
    // Button 1 of RadioGroup1 turns off offering the previous name, and it is restored that way.
    QVERIFY(!s.offerPreviousFileName());
    second.show();
    second.close();
    // Storing again without changes writes exactly the same keys and values.
    QCOMPARE(storedSettings(), stored);
  }

  // Values no control can take are brought into range, not obeyed.
  void strangeStoredValuesAreKeptInRange() {
    {
      QSettings settings;
      settings.setValue("settings/ComboBox1", 99);
      settings.setValue("settings/ComboBox1x", -4);  // a key no control has
      settings.setValue("settings/RzSpinEdit1", 100000);
      settings.setValue("settings/RadioGroup1", 7);
    }
    TForm1 form;
    // An index past the end is clamped to the last item.
    QCOMPARE(form.ComboBox1->currentIndex(), form.ComboBox1->count() - 1);
    // 100000 is brought down to 100.
    QCOMPARE(form.Settings->RzSpinEdit1->value(), 100);
    // An unknown button number falls back to offering the previous name.
    QVERIFY(form.Settings->offerPreviousFileName());
  }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
