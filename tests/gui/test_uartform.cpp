// The serial line window through its controls (offscreen): channels and
// their markers, decoding both lines into the grid, a frame shown between
// the base markers, the measured bit rate, the export and its messages.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "tests/support/shownrecording.h"
#include "tools/ui/UARTFrm.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr uint8_t kIdle = 30, kLow = 220;

// An 8N1 line at 100000 frames per second and 9600 baud.
std::vector<uint8_t> line(size_t frames, std::vector<std::pair<size_t, int>> bytes) {
  std::vector<uint8_t> samples(frames, kIdle);
  for (auto [start, value] : bytes)
    for (int bit = 0; bit < 10; ++bit) {
      const bool high = bit == 0 ? false : bit == 9 ? true : ((value >> (bit - 1)) & 1) != 0;
      for (size_t f = start + size_t(bit * 100000.0 / 9600); f < start + size_t((bit + 1) * 100000.0 / 9600); ++f)
        samples[f] = high ? kIdle : kLow;
    }
  return samples;
}

std::string fileText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void choose(QComboBox* box, int index) {
  box->setFocus();
  while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace

class TestUartForm : public QObject {
  Q_OBJECT

  TempDir dir;
  std::unique_ptr<ToscDrawWindow> view;
  std::unique_ptr<TUARTFOrm> form;
  QStringList messages;
  QString exportPath;

 private slots:
  void init() {
    // TxD: 0x55 at 100, 0x31 5 ms after its end (end = start + 90); RxD:
    // 0xA7 in between; both idle to the end.
    writeRecording(dir.file("u.osd"), {line(3000, {{100, 0x55}, {690, 0x31}}), line(3000, {{400, 0xA7}})}, 100000,
                   1000);
    view = std::make_unique<ToscDrawWindow>();
    view->resize(1070, 400);
    view->readRecording(dir.file("u.osd"), kShowRecording);
    view->picture();
    form = std::make_unique<TUARTFOrm>(view.get());
    messages.clear();
    form->showMessage = [this](const QString& text) { messages << text; };
    exportPath = QString::fromStdString(dir.file("bytes.txt"));
    form->chooseExportFile = [this] { return exportPath; };
    form->show();
  }

  void choosingALinePutsItsMarker() {
    QCOMPARE(form->ComboBox1->count(), 3);
    QCOMPARE(form->ComboBox1->itemText(0), QString("нет"));
    choose(form->ComboBox1, 1);
    QVERIFY(form->txdMarker);
    QCOMPARE(form->txdMarker->position, 50);
    QCOMPARE(form->txdMarker->color, TColor(0x0000FF));
    QCOMPARE(int(view->model.channelById(1)->AmpMarkers.size()), 1);
    form->txdMarker->position = 128;  // dragged by the user
    view->onHmarkerMoved();
    QCOMPARE(int(form->txdLevel), 128);
    choose(form->ComboBox1, 2);  // another channel: the marker moves with its level
    QCOMPARE(int(view->model.channelById(1)->AmpMarkers.size()), 0);
    QCOMPARE(form->txdMarker->position, 128);
    QCOMPARE(int(form->txdMarker->channelId), 2);
    form->close();  // the window's markers leave with it
    QCOMPARE(int(view->model.channelById(2)->AmpMarkers.size()), 0);
  }

  void decodesBothLinesWithPauses() {
    choose(form->ComboBox1, 1);
    choose(form->ComboBox2, 2);
    form->txdMarker->position = form->rxdMarker->position = 128;
    form->ComboBox3->setCurrentText("9600");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    const QTableWidget* grid = form->myGrid1;
    // 0x55 (100..190), pause 2.100 ms, RxD 0xA7 (400..490), pause 2.000, 0x31.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->item(0, 1)->text(), QString("01010101"));
    QCOMPARE(grid->item(0, 2)->text(), QString("55"));
    QCOMPARE(grid->item(0, 1)->data(Qt::UserRole).toULongLong(), 100ull);
    QCOMPARE(grid->item(0, 2)->data(Qt::UserRole).toULongLong(), 190ull);
    QCOMPARE(grid->item(1, 1)->text(), QString("2.100"));
    QCOMPARE(grid->item(1, 2)->text(), QString("ms"));
    QCOMPARE(grid->item(2, 3)->text(), QString("10100111"));
    QCOMPARE(grid->item(2, 4)->text(), QString("A7"));
    QVERIFY(!grid->item(2, 1));
    QCOMPARE(grid->item(4, 2)->text(), QString("31"));

    form->CheckBox1->setChecked(false);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->myGrid1->rowCount(), 3);
  }

  void showsAFrameBetweenTheBaseMarkers() {
    choose(form->ComboBox1, 1);
    form->txdMarker->position = 128;
    form->ComboBox3->setCurrentText("9600");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    view->setScreenLengthMS(10);  // 1000 frames on 1000 columns
    view->setPosition(0);
    for (int row : {0, 2}) {  // the last row as well
      form->myGrid1->setCurrentCell(row, 1);
      QTest::mouseClick(form->Button2, Qt::LeftButton);
      const UartFrame& frame = form->rows()[size_t(row)].frame;
      QCOMPARE(view->model.baseMarkers[0]->position, int(view->plotLeft() + frame.start - view->position()));
      QCOMPARE(view->model.baseMarkers[1]->position, int(view->plotLeft() + frame.end - view->position()));
    }
    // A frame off the screen brings the view to it.
    view->setScreenLengthMS(2);
    view->setPosition(2000);
    form->myGrid1->setCurrentCell(0, 1);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(view->position(), 0);  // half a screen before the frame, or the start
  }

  void measuresTheBitRate() {
    choose(form->ComboBox1, 1);
    form->txdMarker->position = 128;
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->ComboBox3->currentText(), QString("10000"));  // 100000 div a 10-frame bit
  }

  void decodesBetweenTheBaseMarkers() {
    choose(form->ComboBox1, 1);
    form->txdMarker->position = 128;
    form->ComboBox3->setCurrentText("9600");
    view->setScreenLengthMS(30);  // the whole recording, three frames per column
    view->setPosition(0);
    view->model.baseMarkers[0]->position = view->plotLeft() + 200;
    view->model.baseMarkers[1]->position = view->plotLeft() + 300;
    QTest::mouseClick(form->RadioGroup1Item1, Qt::LeftButton);
    QTest::mouseClick(form->RadioGroup2Item1, Qt::LeftButton);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->myGrid1->rowCount(), 1);
    QVERIFY(form->myGrid1->item(0, 2));
    QCOMPARE(form->myGrid1->item(0, 2)->text(), QString("31"));
  }

  void exportsTheBytes() {
    choose(form->ComboBox1, 1);
    choose(form->ComboBox2, 2);
    form->txdMarker->position = form->rxdMarker->position = 128;
    form->ComboBox3->setCurrentText("9600");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Edit1->setText("2");
    form->Edit2->setText("2");
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QCOMPARE(fileText(exportPath), std::string("55 \r\n2.100 ms\r\nA7 \r\n2.000 ms\r\n31 \r\n"));
    form->Edit1->setText("2,05");  // the comma is the decimal separator too
    form->CheckBox3->setChecked(false);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QCOMPARE(fileText(exportPath), std::string("55 \r\n\r\nA7 31 \r\n"));

    // Bad settings: the message, and the file is left as it was.
    form->Edit1->setText("две");
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    form->Edit1->setText("2");
    for (const char* bad : {"0", "2.5", "x"}) {
      form->Edit2->setText(bad);
      QTest::mouseClick(form->Button3, Qt::LeftButton);
    }
    QCOMPARE(messages, QStringList({"Некорректно введено время", "Некорректно введено кол-во колонок",
                                    "Некорректно введено кол-во колонок", "Некорректно введено кол-во колонок"}));
    QCOMPARE(fileText(exportPath), std::string("55 \r\n\r\nA7 31 \r\n"));
  }

  void brokenFrameAndBadRate() {
    choose(form->ComboBox2, 2);  // RxD only: 0xA7 read at five times its rate
    form->rxdMarker->position = 128;
    form->ComboBox3->setCurrentText("48000");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith("Error 2 0.00"));
    QVERIFY(messages[0].endsWith(" sec"));
    messages.clear();
    form->ComboBox3->setCurrentText("много");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(messages, QStringList({"Некорректно задана скорость"}));
  }

  void anotherRecordingDropsTheOldMarkers() {
    choose(form->ComboBox1, 1);
    QVERIFY(form->txdMarker);
    view->readRecording(dir.file("u.osd"), kShowRecording);
    form->refresh();
    QVERIFY(!form->txdMarker);
    QCOMPARE(form->ComboBox1->currentIndex(), 0);
    form->close();  // nothing of the old recording is touched
  }

  void cleanup() {
    form.reset();
    view.reset();
  }
};

QTEST_MAIN(TestUartForm)
#include "test_uartform.moc"
