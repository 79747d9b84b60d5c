// The view under the pointer (offscreen): zoom rectangle, hand move limits,
// edge drag floor, meter release with Ctrl, time markers and the marker list.
#include <QMouseEvent>
#include <QtTest>

#include "view/ui/MarkerFrm.h"
#include "view/ui/MarkerOpFrm.h"
#include "common/ui/mygrid.h"
#include "tests/gui/viewmouse.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/markers.h"
#include "view/meter.h"
#include "view/ui/oscdraw.h"

namespace {

// 100,000 frames of two channels at 10,000 frames per second per channel:
// a square wave of 100 Hz on channel 1, a ramp on channel 2.
std::string recording(const TempDir& dir) {
  RecBytes b;
  b.u8(242).descriptor(240, 1, "sq", 1, 0, 1500, 9, "").descriptor(240, 2, "ramp", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(100000).i32(20000);
  for (int f = 0; f < 100000; ++f) b.u8(f % 100 < 50 ? 30 : 220).u8(uint8_t(f / 400));
  writeBytes(dir.file("p.osd"), b.bytes);
  return dir.file("p.osd");
}

// 3000 frames of one channel at 10,000 frames per second: a 100 Hz square
// wave, a tenth of a second-long screen's 1000 columns.
std::string shortRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(241).descriptor(240, 1, "short", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(3000).i32(10000);
  for (int f = 0; f < 3000; ++f) b.u8(f % 100 < 50 ? 30 : 220);
  writeBytes(dir.file("short.osd"), b.bytes);
  return dir.file("short.osd");
}

}  // namespace

class TestPointer : public QObject {
  Q_OBJECT

  TempDir dir;
  std::unique_ptr<ToscDrawWindow> view;

 private slots:
  void init() {
    view = std::make_unique<ToscDrawWindow>();
    view->resize(1070, 400);  // 1000 plot columns
    view->readRecording(recording(dir), kShowRecording);
    view->autoSizeChannels();
    view->picture();
  }

  void zoomRectangle() {
    struct Zoom {
      int64_t bpos;
      int32_t rlen;
      int channel;
    };
    std::vector<Zoom> zooms;
    view->onzoom = [&](const QRect&, int64_t bpos, int32_t rlen, uint8_t channel, int32_t, int) {
      zooms.push_back({bpos, rlen, channel});
    };
    view->setZoomMode(true);
    const int y = view->model.channelAt(0)->BandTop + 10;
    send(view.get(), QEvent::MouseButtonPress, {300, y}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {300, y}, Qt::LeftButton, Qt::NoButton);
    QVERIFY(zooms.empty());  // a click is no rectangle

    drag(view.get(), {300, y}, {500, y + 30});
    drag(view.get(), {500, y + 30}, {300, y});
    QCOMPARE(zooms.size(), size_t(2));
    QCOMPARE(zooms[0].bpos, zooms[1].bpos);
    QCOMPARE(zooms[0].rlen, zooms[1].rlen);
    QCOMPARE(zooms[0].rlen, 200);  // 200 columns of a 1-second screen over 1000
    QCOMPARE(zooms[0].channel, 1);
    QCOMPARE(zooms[0].bpos, view->pass.LastFrame[300]);
  }

  void handMoveStopsAtTheEnds() {
    const int y = view->model.channelAt(1)->BandTop + 20;
    drag(view.get(), {200, y}, {600, y});  // towards earlier frames, from 0
    QCOMPARE(view->position(), int64_t(0));
    int moves = 0;
    view->onhandmove.connect([&] { ++moves; });
    drag(view.get(), {600, y}, {200, y});
    QCOMPARE(view->position(), int64_t(4000));  // 400 columns of 10 frames
    QVERIFY(moves > 0);
    for (int i = 0; i < 30; ++i) drag(view.get(), {1000, y}, {100, y});
    QCOMPARE(view->position(), view->scrollMaximum());
  }

  void edgeDragKeepsTheMinimumHeight() {
    TChannelRecord& ch = *view->model.channelAt(0);
    const int band = ch.BandHeight;
    const int edge = ch.BandBottom;
    drag(view.get(), {400, edge}, {400, edge - (band - view->model.minchheight)}, Qt::NoModifier, 1);
    QCOMPARE(ch.BandHeight, band);  // would be minchheight: nothing changes
    view->picture();
    drag(view.get(), {400, ch.BandBottom}, {400, ch.BandBottom + 20});
    QCOMPARE(ch.BandHeight, band + 20);
  }

  // A release without a drag reads the channel under the pointer, even when
  // an earlier measurement was on another channel of another recording.
  void meterReleaseWithoutDragTakesTheChannelUnderThePointer() {
    view->setMetermode(true);
    const int y2 = view->model.channelAt(1)->BandTop + 20;
    drag(view.get(), {200, y2}, {600, y2});  // measures on channel 2 (position 1)
    QCOMPARE(int(view->model.channelAt(1)->PulseMeasure), 0);

    view->readRecording(shortRecording(dir), kShowRecording);  // one channel
    view->autoSizeChannels();
    view->setMetermode(true);
    const TChannelRecord& ch = *view->model.channelAt(0);
    const int y = ch.BandTop + 10;
    std::vector<int32_t> called;
    view->metercallback = [&](uint8_t mode, int32_t channel, uint8_t, double) {
      if (mode == 0) called.push_back(channel);
    };
    send(view.get(), QEvent::MouseButtonPress, {300, y}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {300, y}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QCOMPARE(called, std::vector<int32_t>{0});
    QCOMPARE(int(ch.PulseMeasure), 1);
    QCOMPARE(int(ch.PulseLevel), view->model.rawLevelAt(0, y));
    QVERIFY(view->pulseReadoutOf(0) != nullptr);  // measured at once

    // Below every band: no channel, nothing switched on.
    send(view.get(), QEvent::MouseButtonPress, {300, 398}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {300, 398}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QCOMPARE(called.back(), -1);
  }

  // On an inverted channel the top of the band is still the top of the
  // range: the meter reads what the pointer readout reads.
  void meterValueOnAnInvertedChannel() {
    view->model.setInverted(1, true);
    view->redraw();
    view->setMetermode(true);
    const TChannelRecord& ch = *view->model.channelAt(0);
    std::vector<double> values;
    view->metercallback = [&](uint8_t mode, int32_t, uint8_t, double value) {
      if (mode == 1) values.push_back(value);
    };
    const int top = view->model.BaseY[0] - ch.TraceHeight, bottom = view->model.BaseY[0];
    send(view.get(), QEvent::MouseButtonPress, {200, top}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {300, top}, Qt::NoButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {300, bottom}, Qt::NoButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {300, bottom}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(values.size(), size_t(2));
    QCOMPARE(values[0], 15.0);
    QCOMPARE(values[1], 0.0);
  }

  // A square wave that crosses the yellow line is measured on an inverted
  // channel too: the search looks at the line drawn.
  void pulseReadoutOnAnInvertedChannel() {
    view->setScreenLengthMS(100);
    view->model.setInverted(1, true);
    TChannelRecord& ch = *view->model.channelAt(0);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 32;  // between 30 and 220; its mirror 223 is not
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    view->redraw();
    const PulseReadout* readout = view->pulseReadoutOf(0);
    QVERIFY(readout && readout->valid);
    QCOMPARE(double(ch.Frequency), 100.0);
  }

  void meterReleaseWithCtrlTurnsThePulseReadoutOn() {
    view->setMetermode(true);
    QVERIFY(view->metermode());
    TChannelRecord& ch = *view->model.channelAt(0);
    const int y = view->model.BaseY[0] - ch.YLookup[128];
    send(view.get(), QEvent::MouseButtonPress, {200, y}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {600, y}, Qt::NoButton, Qt::LeftButton);
    QVERIFY(view->measuring());
    view->picture();  // draws the meter figure and reads the level
    send(view.get(), QEvent::MouseButtonRelease, {600, y}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QVERIFY(view->metermode() && !view->measuring());
    QCOMPARE(int(ch.PulseMeasure), 1);
    QVERIFY(std::abs(int(ch.PulseLevel) - 128) <= 3);
    QCOMPARE(ch.PulseLevelMode, 2);
    QCOMPARE(ch.PulseEdges, 0x8C);
  }

  void timeMarkersNumberAndDraw() {
    OscModel& model = view->model;
    model.addTimeMarker(100);
    TMarkerInfo& second = model.addTimeMarker(200);
    model.addTimeMarker(300);
    model.deleteTimeMarker(&second);
    QCOMPARE(model.addTimeMarker(400).number, 4);
    QCOMPARE(QString::fromStdString(markerTimeText(75.5)), QString("01:15:500"));
    // The span is open at both ends: a marker at the screen's first frame is
    // not drawn.
    view->setPosition(400);
    view->picture();
    QCOMPARE(int(model.Markers.back()->onScreen), 0);
    view->setPosition(300);
    view->picture();
    QCOMPARE(int(model.Markers.back()->onScreen), 1);
  }

  void doubleClickAddsAndRemovesMarkers() {
    view->setAddMarkerMode(true);
    send(view.get(), QEvent::MouseButtonDblClick, {450, 200}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(view->model.Markers.size(), size_t(1));
    QCOMPARE(int64_t(view->model.Markers[0]->position), view->pass.LastFrame[450]);
    const QPoint circle(view->model.Markers[0]->x + 3, view->model.yofs + 2);
    // Outside the marker-adding mode a double click loses no marker.
    view->setAddMarkerMode(false);
    send(view.get(), QEvent::MouseButtonDblClick, circle, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(view->model.Markers.size(), size_t(1));
    view->setAddMarkerMode(true);
    send(view.get(), QEvent::MouseButtonDblClick, circle, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(view->model.Markers.empty());
  }

  // Past the end of a short recording (after a longer one was shown) the
  // pointer means the recording's last frame.
  void pointerPastTheEndOfAShortRecording() {
    view->setPosition(50000);
    view->readRecording(shortRecording(dir), kShowRecording);
    view->autoSizeChannels();
    view->setAddMarkerMode(true);
    send(view.get(), QEvent::MouseButtonDblClick, {900, 200}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(view->model.Markers.size(), size_t(1));
    QCOMPARE(view->model.Markers[0]->position, 2999u);
    QVERIFY(view->model.Markers[0]->onScreen);  // placed without painting

    // A zoom rectangle reaching into the info panel starts at the screen's
    // first frame, not at frame 0 of an earlier pass.
    view->readRecording(recording(dir), kShowRecording);
    view->autoSizeChannels();
    view->setPosition(30000);
    int64_t bpos = -1;
    view->onzoom = [&](const QRect&, int64_t b, int32_t, uint8_t, int32_t, int) { bpos = b; };
    view->setZoomMode(true);
    const int y = view->model.channelAt(0)->BandTop + 10;
    drag(view.get(), {400, y}, {20, y + 20});
    QCOMPARE(bpos, view->pass.LastFrame[size_t(view->plotLeft())]);
    QVERIFY(bpos >= 30000);
  }

  // The channel menu opens on the right button only.
  void mouseUpIsTheRightButton() {
    int ups = 0;
    view->onmouseup = [&](QMouseEvent*) { ++ups; };
    const int y = view->model.channelAt(0)->BandTop + 10;
    send(view.get(), QEvent::MouseButtonPress, {20, y}, Qt::LeftButton, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {20, y}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(ups, 0);
    send(view.get(), QEvent::MouseButtonPress, {20, y}, Qt::RightButton, Qt::RightButton);
    send(view.get(), QEvent::MouseButtonRelease, {20, y}, Qt::RightButton, Qt::NoButton);
    QCOMPARE(ups, 1);
  }

  void markerListJumpsToTheMarker() {
    TMarkerOptionForm options;
    TMarkerForm list(view.get(), &options);
    view->model.onaddmarker = [&](TMarkerInfo& m) { list.addMarker(m); };
    view->model.ondeletemarker = [&](TMarkerInfo& m) { list.removeMarker(m); };
    view->model.addTimeMarker(100);
    view->model.addTimeMarker(50000);
    QCOMPARE(list.markerRowCount(), 2);
    QCOMPARE(list.myGrid1->Text(1, 2), QString("00:05:000"));
    view->setPosition(30000);
    list.myGrid1->SetCurrentCell(0, 1);
    list.myGrid1Click();
    QCOMPARE(view->position(), int64_t(0));  // within the first half screen
    list.myGrid1->SetCurrentCell(0, 2);
    list.myGrid1Click();
    QCOMPARE(view->position(), int64_t(45000));
    QCOMPARE(options.Marker(), view->model.Markers[1].get());
    list.deleteCurrent();
    QCOMPARE(list.markerRowCount(), 1);
    QCOMPARE(view->model.Markers.size(), size_t(1));
  }

  // However many markers, none takes the view's own background colour, and
  // neighbours differ.
  void everyMarkerIsVisible() {
    TMarkerOptionForm options;
    TMarkerForm list(view.get(), &options);
    view->model.onaddmarker = [&](TMarkerInfo& m) { list.addMarker(m); };
    for (uint32_t i = 0; i < 45; ++i) view->model.addTimeMarker(100 + i);
    for (size_t i = 0; i < view->model.Markers.size(); ++i) {
      QVERIFY2(view->model.Markers[i]->color != view->backgroundColor, qPrintable(QString::number(i + 1)));
      if (i > 0) QVERIFY(view->model.Markers[i]->color != view->model.Markers[i - 1]->color);
    }
    QCOMPARE(view->model.Markers[0]->color, options.colorOfItem(3, view->backgroundColor));
  }
};

QTEST_MAIN(TestPointer)
#include "test_pointer.moc"
