// Measuring frames and zoom windows on the recorder as the user meets them:
// a frame takes the pointer before the view (drag, resize, centring, its
// menu) and is drawn in the settings' colours; a zoom rectangle drawn with
// Ctrl opens a window of its own on the channel under it, several at once,
// whose boxes keep their step rules and messages.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include "view/ui/ZoomFrm.h"
#include "common/ui/colorbutton.h"
#include "app/ui/mainUnit.h"
#include "app/ui/settingspages.h"
#include "common/ui/userprompt.h"
#include "recording/cp1251.h"
#include "tests/support/mainform.h"
#include "tests/gui/viewmouse.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/ui/oscdraw.h"
#include "view/ui/overlays.h"

namespace {

// 100,000 frames of two channels at 10,000 frames per second per channel.
std::string recording(const TempDir& dir) {
  RecBytes b;
  b.u8(242).descriptor(240, 1, cp1251::fromUtf8("катушка"), 1, 0, 1500, 9, "").descriptor(240, 2, "ramp", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(100000).i32(20000);
  for (int f = 0; f < 100000; ++f) b.u8(f % 100 < 50 ? 30 : 220).u8(uint8_t(f / 400));
  writeBytes(dir.file("z.osd"), b.bytes);
  return dir.file("z.osd");
}

// A drag as the mouse makes it: the pointer comes to the start first (a
// frame finds its part there).
void hoverDrag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  send(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, keys);
  drag(w, from, to, keys);
}

QList<TZoomForm*> zoomWindows(TForm1& form) { return form.findChildren<TZoomForm*>(); }

}  // namespace

class TestOverlays : public QObject {
  Q_OBJECT

  TempDir dir;
  QStringList messages;
  std::unique_ptr<TForm1> form;

 private slots:
  void init() {
    collectMessages(messages);
    form = shownMainWindow(Page::Recorder, {1200, 700});
    form->openFromCommand(QString::fromStdString(recording(dir)));
    QVERIFY(form->draw->model.showingFile());
  }
  void cleanup() {
    form.reset();
    userprompt::setHandlers(nullptr, nullptr);
  }

  void frameTakesThePointerBeforeTheView() {
    TVRamka* frame = form->Recorder->Button1Click();
    QCOMPARE(form->draw->Overlays.list().size(), size_t(1));
    const int64_t position = form->draw->position();
    // The header drags the frame, not the recording.
    hoverDrag(form->draw, {300, 210}, {340, 230});
    QCOMPARE(frame->Frame.X, 240);
    QCOMPARE(frame->Frame.Y, 220);
    QCOMPARE(form->draw->position(), position);
    QVERIFY(frame->Dirty);
    // The right edge resizes it.
    hoverDrag(form->draw, {540, 320}, {580, 320});
    QCOMPARE(frame->Frame.Width, 340);
    QCOMPARE(frame->Frame.X, 240);
    // Inside the body the view has the pointer again: the hand moves the
    // recording.
    hoverDrag(form->draw, {400, 350}, {300, 350});
    QVERIFY(form->draw->position() > position);
    QCOMPARE(frame->Frame.X, 240);
  }

  void doubleClickCentresAndRightClickOpensTheMenu() {
    TVRamka* frame = form->Recorder->Button1Click();
    OscModel& model = form->draw->model;
    model.SelectedId = 2;
    model.computeBaseY();
    send(form->draw, QEvent::MouseButtonDblClick, {300, 210}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(frame->Frame.Y, model.BaseY[size_t(model.positionOfId(2))] - 100);

    const int y = frame->Frame.Y + 5;
    send(form->draw, QEvent::MouseButtonPress, {300, y}, Qt::RightButton, Qt::RightButton);
    QTRY_VERIFY(form->Recorder->RamkaMenu->isVisible());
    form->Recorder->RamkaMenu->hide();
    // A right click off the header is the view's.
    send(form->draw, QEvent::MouseButtonPress, {300, frame->Frame.Y + 150}, Qt::RightButton, Qt::RightButton);
    QTest::qWait(20);
    QVERIFY(!form->Recorder->RamkaMenu->isVisible());

    // Its items act on the frame it was opened on.
    TVRamka* other = form->Recorder->Button1Click();
    other->Frame.Y = 50;
    form->Recorder->RamkaMenu->findChild<QAction*>("RamkaRemoveItem")->trigger();
    QCOMPARE(form->draw->Overlays.list().size(), size_t(1));
    QCOMPARE(form->draw->Overlays.list()[0].get(), static_cast<TOSCDrawObject*>(other));
  }

  void frameIsDrawnInTheSettingsColours() {
    TVRamka* frame = form->Recorder->Button1Click();
    form->Settings->RColor->setColor(0x0000FF);   // red
    form->Settings->RFColor->setColor(0x00FF00);  // lime
    form->Settings->RzSpinEdit1->setValue(30);    // announces the change
    QCOMPARE(frame->Frame.HeaderHeight, 30);
    const QImage picture = form->draw->picture();
    QCOMPARE(picture.pixelColor(350, 399).rgb(), QColor(Qt::red).rgb());  // the outline's bottom line
    QCOMPARE(picture.pixelColor(260, 225).rgb(), QColor(Qt::green).rgb());  // the header, 30 high
    // Frames made later take the same look.
    TVRamka* later = form->Recorder->Button1Click();
    QCOMPARE(later->Frame.HeaderHeight, 30);
    QCOMPARE(later->colors.RColor, TColor(0x0000FF));
  }

  void ctrlZoomOpensWindowsOfTheirOwn() {
    struct Seen {
      int64_t bpos;
      int32_t rlen;
      int channel;
    };
    std::vector<Seen> seen;
    auto zoom = form->draw->onzoom;
    form->draw->onzoom = [&](const QRect& r, int64_t bpos, int32_t rlen, uint8_t channel, int32_t h, int keys) {
      seen.push_back({bpos, rlen, channel});
      zoom(r, bpos, rlen, channel, h, keys);
    };
    form->draw->setZoomMode(true);
    const int64_t position = form->draw->position();
    for (int id : {1, 2}) {
      const int y = form->draw->model.channelById(id)->BandTop + 10;
      hoverDrag(form->draw, {300, y}, {410, y + 20}, Qt::ControlModifier);
    }
    QCOMPARE(seen.size(), size_t(2));
    const QList<TZoomForm*> windows = zoomWindows(*form);
    QCOMPARE(windows.size(), 2);
    QCOMPARE(form->draw->position(), position);  // the recorder did not zoom
    QCOMPARE(form->Recorder->zoomHistory.count(), size_t(0));
    for (int i = 0; i < 2; ++i) {
      TZoomForm* w = windows[i];
      QCOMPARE(w->channelId, seen[size_t(i)].channel);
      QCOMPARE(w->RlenBox->text(), QString::number(seen[size_t(i)].rlen));
      QCOMPARE(w->YAxisTic->text(), QString::number(seen[size_t(i)].rlen / 11));
      QCOMPARE(w->draw->position(), seen[size_t(i)].bpos);
      QCOMPARE(w->draw->model.channelCount(), 2);
      QVERIFY(w->draw->model.isVisible(w->channelId));
      QVERIFY(!w->draw->model.isVisible(3 - w->channelId));
      QVERIFY(w->isVisible());
    }
    QCOMPARE(windows[0]->StatusBar1->currentMessage(), QString("катушка"));
    QCOMPARE(windows[0]->windowTitle(), QString("катушка   [z.osd]"));
    // Each scrolls on its own.
    windows[0]->ScrollBar1->setValue(50000);
    QCOMPARE(windows[0]->draw->position(), int64_t(50000));
    QCOMPARE(windows[1]->draw->position(), seen[1].bpos);
    windows[0]->close();
    QTRY_COMPARE(zoomWindows(*form).size(), 1);
  }

  void zoomWindowBoxes() {
    form->Recorder->openZoomWindow(1000, 100, 1);
    TZoomForm* w = zoomWindows(*form).value(0);
    QVERIFY(w);
    QCOMPARE(w->RlenBox->text(), QString("100"));
    QCOMPARE(w->YAxisTic->text(), QString("9"));
    QCOMPARE(w->draw->TicksTime, 90);
    struct Case {
      QString span, tick;
      QString tickAfter;
      int screenMs;
      QString message;
    } cases[] = {
        {"50", "5", "5", 50, ""},
        {"500", "5", "50", 500, ""},
        {"0", "10", "1", 1, ""},  // 0 is taken as 1, which 10 ms steps do not fit
        {"abc", "10", "10", 1, "Введите длину разверки правильно"},
        {"200", "x", "x", 200, "Введите шкалу разверки правильно"},
    };
    for (const Case& c : cases) {
      messages.clear();
      w->YAxisTic->setText(c.tick);
      w->RlenBox->setText(c.span);
      w->RlenBoxChange();
      QCOMPARE(w->YAxisTic->text(), c.tickAfter);
      QCOMPARE(w->draw->ScreenLengthMS(), c.screenMs);
      QCOMPARE(messages.join("|"), c.message);
    }
    messages.clear();
    w->YAxisTic->setText("0");
    w->YAxisTicChange();
    QCOMPARE(w->YAxisTic->text(), QString("2"));
    QCOMPARE(w->draw->TicksTime, 20);
    w->YAxisTic->setText("1,5");
    w->YAxisTicChange();
    QCOMPARE(w->draw->TicksTime, 15);
  }

  void theSettingOpensAWindowWithoutCtrl() {
    form->Settings->zoomWindowBox->setChecked(true);
    form->Recorder->zoomTo(1000, 100, 0, 1);
    QCOMPARE(zoomWindows(*form).size(), 1);
    QCOMPARE(form->Recorder->zoomHistory.count(), size_t(0));
  }

  void aFileGoneMeanwhileIsReportedWithItsStep() {
    QFile::remove(QString::fromStdString(dir.file("z.osd")));
    form->Recorder->openZoomWindow(1000, 100, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("Error in procedure TForm1.drawzoom 1"), qPrintable(messages[0]));
    QTRY_COMPARE(zoomWindows(*form).size(), 0);
  }
};

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
