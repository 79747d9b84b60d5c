// The channel function window and the recorder's function buttons as the
// user drives them: the offered functions and placements, applying on the
// channel and on a new channel, the level button picking a level on the
// view, parameters that take effect as they are typed, removing.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/ui/mainUnit.h"
#include "common/ui/mygrid.h"
#include "common/ui/userprompt.h"
#include "functions/ui/chFuncFRM.h"
#include "functions/pulsetrain.h"
#include "tests/support/typedrecording.h"
#include "view/ui/oscdraw.h"
#include "common/ui/qtpaint.h"

namespace {

// Channel 1 a square wave (25 % at or below the functions' level), channel
// 2 a crankshaft sensor (type 6), channel 3 an injector (type 2); 20 kHz.
std::string recording(const TempDir& dir) {
  const std::string path = dir.file("functions.osd");
  writeTypedRecording(path,
                      {{1, 0, squareWave(40000, 10, 30, 100, 250)},
                       {2, 6, squareWave(40000, 5, 5, 100, 250)},
                       {3, 2, squareWave(40000, 60, 340, 128, 255)}},
                      20000);
  return path;
}

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

QStringList items(const QComboBox* box) {
  QStringList list;
  for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
  return list;
}

struct Window {
  Window() {
    form.resize(1280, 800);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenRecording(QString::fromStdString(recording(dir)), false);
  }
  TempDir dir;
  TForm1 form;
  ToscDrawWindow& view() { return *form.draw; }
  TChFuctionForm& functions() { return *form.chFuctionForm; }

  // Selects a channel and opens the function window with AddFuncBtn.
  void openFor(int id) {
    view().selectChannel(id);
    QTest::mouseClick(form.Recorder->AddFuncBtn, Qt::LeftButton);
  }
  void choose(const QString& name) {
    QComboBox* box = functions().ComboBox1;
    const int item = box->findText(name);
    QVERIFY2(item >= 0, qPrintable(name));
    box->setCurrentIndex(item);
    emit box->activated(item);
  }
  void apply() { QTest::mouseClick(functions().BitBtn1, Qt::LeftButton); }
  // Types into the value cell of a parameter row and enters it.
  void typeParameter(int row, const QString& text) {
    TmyGrid* grid = functions().myGrid1;
    grid->SetCurrentCell(1, row);
    grid->edit(grid->currentIndex());
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->Editing());  // the entry is committed after the key
  }
};

}  // namespace

class TestChFuncForm : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { userprompt::setHandlers(nullptr, nullptr); }

  void offersTheFunctionsThatFitTheChannel() {
    Window w;
    w.openFor(1);
    QVERIFY(w.functions().isVisible());
    const QStringList anyType = {"Нет", "А+В", "А*В", "DUTY%", "Измерение Частоты",
                                 "Обороты двигателя (от катушки зажигания)"};
    QCOMPARE(items(w.functions().ComboBox1), anyType);
    QCOMPARE(w.functions().ComboBox1->currentIndex(), 0);
    QVERIFY(!w.functions().RadioGroup1->isEnabled());

    w.openFor(2);
    QCOMPARE(items(w.functions().ComboBox1), anyType + QStringList{"Частота вращения кол-вала"});
    w.choose("Частота вращения кол-вала");
    QVERIFY(!w.functions().RadioGroup1->isEnabled());
    QCOMPARE(w.functions().radioGroup1Index(), 0);
    w.choose("DUTY%");
    QVERIFY(w.functions().RadioGroup1->isEnabled());

    w.openFor(3);
    QVERIFY(items(w.functions().ComboBox1).contains("Длительность импульса форсунки"));
  }

  void appliedOnTheChannelWithItsLevelPickedOnTheView() {
    Window w;
    QVERIFY(!w.form.Recorder->SpeedButton8->isEnabled());
    w.openFor(1);
    w.choose("DUTY%");
    w.apply();
    TChFunction* duty = w.view().model.channelById(1)->Func;
    QVERIFY(duty);
    QCOMPARE(w.view().model.channelCount(), 3);
    QCOMPARE(w.functions().myGrid1->Text(0, 1), QString("Частота ГЦ"));
    QCOMPARE(w.functions().myGrid1->Text(1, 1), QString("400"));  // 20000 x 10 div 500
    QCOMPARE(w.view().model.channelById(1)->ColMax[500], 25);
    QToolButton* level = w.form.Recorder->SpeedButton8;
    QVERIFY(level->isEnabled());
    QVERIFY(w.form.Recorder->KillFunctionButton->isEnabled());

    // The duty is drawn where its value column says, in the channel's
    // colour, in place of the samples.
    const TChannelRecord& ch = *w.view().model.channelById(1);
    const QImage picture = w.view().picture();
    const int left = w.view().plotLeft();
    const int base = w.view().model.BaseY[0];
    for (int x : {left + 100, left + 500, left + 900}) {
      QCOMPARE(ch.ColMax[size_t(x - left)], 25);
      QCOMPARE(ch.ColY[size_t(x - left)], base - int(std::nearbyint(ch.TraceHeight * 0.25)));
      QCOMPARE(picture.pixelColor(x, ch.ColY[size_t(x - left)]), toQColor(w.view().model.positionColor(0)));
      QCOMPARE(picture.pixelColor(x, base - ch.YLookup[100]), toQColor(w.view().backgroundColor));
    }

    // The level button, then a drag on the channel's band: the level
    // follows the pointer, the release ends the picking.
    QTest::mouseClick(level, Qt::LeftButton);
    QVERIFY(level->isChecked());
    QVERIFY(w.view().metermode());
    const QPoint at(600, ch.BandTop + ch.BandHeight / 3);
    const int code = w.view().model.rawLevelAt(0, at.y());
    QVERIFY(code != 200);
    send(&w.view(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(&w.view(), QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(int(static_cast<TChFunctionDUTY*>(duty)->Level), code);
    send(&w.view(), QEvent::MouseButtonRelease, at + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!level->isChecked());
    QVERIFY(!w.view().metermode());

    QTest::mouseClick(w.form.Recorder->KillFunctionButton, Qt::LeftButton);
    QVERIFY(!w.view().model.channelById(1)->Func);
    QVERIFY(!level->isEnabled());
    QVERIFY(!w.form.Recorder->KillFunctionButton->isEnabled());
  }

  // The level button picks the level of the selected channel's function
  // only: a function without a level leaves it without effect.
  void theLevelButtonServesTheSelectedChannelOnly() {
    Window w;
    w.openFor(1);
    w.choose("DUTY%");
    w.apply();
    w.openFor(3);
    w.choose("А+В");
    w.apply();
    QVERIFY(w.view().model.channelById(3)->Func);
    QToolButton* level = w.form.Recorder->SpeedButton8;
    QVERIFY(level->isEnabled());
    QTest::mouseClick(level, Qt::LeftButton);
    QVERIFY(!level->isChecked());
    QVERIFY(!w.view().metermode());
    w.view().selectChannel(1);
    QTest::mouseClick(level, Qt::LeftButton);
    QVERIFY(level->isChecked());
    QVERIFY(w.view().metermode());
  }

  void parametersTakeEffectAsTheyAreTyped() {
    Window w;
    QString shown;
    userprompt::setHandlers([&](const QString& text) { shown = text; }, nullptr);
    w.openFor(2);
    w.choose("Измерение Частоты");
    w.functions().setRadioGroup1Index(1);
    w.apply();
    // The new channel is selected, and its parameters are shown.
    QCOMPARE(w.view().model.channelCount(), 4);
    QCOMPARE(w.view().model.SelectedId, 9);
    QCOMPARE(w.functions().myGrid1->RowCount(), 3);
    QCOMPARE(w.functions().myGrid1->Text(0, 2), QString("Шкала ГЦ"));
    const TChannelRecord& out = *w.view().model.channelById(9);
    const int base = w.view().model.BaseY[size_t(w.view().model.positionOfId(9))];
    // 2000 Hz on a scale of 5000, then of 10000: half as high.
    QCOMPARE(out.ColMax[400], 2000);
    const int before = base - out.ColY[400];
    QVERIFY(before > 10);
    w.typeParameter(2, "10000");
    QCOMPARE(w.form.Recorder->functions.findFunction(9)->OutUnits.HighValue, 10000.0);
    QVERIFY(std::abs((base - out.ColY[400]) - before / 2.0) <= 1);
    QVERIFY(shown.isEmpty());

    // The integer editor takes digits only; a scale of 0 is ignored and
    // the cell shows the scale in force again.
    w.typeParameter(2, "0x");
    QCOMPARE(w.form.Recorder->functions.findFunction(9)->OutUnits.HighValue, 10000.0);
    QCOMPARE(w.functions().myGrid1->Text(1, 2), QString("10000"));
    QVERIFY(shown.isEmpty());

    // "Нет" on the function's channel removes it with its channel.
    w.choose("Нет");
    w.apply();
    QCOMPARE(w.view().model.channelCount(), 3);
    QCOMPARE(w.view().model.SelectedId, 1);
  }
};

QTEST_MAIN(TestChFuncForm)
#include "test_chfuncform.moc"
