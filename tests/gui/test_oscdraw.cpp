// ToscDrawWindow under the offscreen platform: time base, layout operations
// and where the picture puts a trace.
#include <QtTest>
#include <cmath>

#include "view/oscmodel.h"
#include "tests/support/guardedbuffer.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/meter.h"
#include "view/ui/oscdraw.h"

namespace {

// A version-240 recording of `channels` channels at `rate` frames per second
// per channel whose every byte is produced by `sample(frame, channel)`.
template <typename Sample>
std::string recording(const TempDir& dir, const std::string& name, int channels, int32_t rate, int32_t frames,
                      Sample sample) {
  RecBytes b;
  b.u8(uint8_t(240 + channels));
  for (int k = 1; k <= channels; ++k) b.descriptor(240, uint8_t(k), "ch" + std::to_string(k), 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(frames).i32(rate * channels);
  for (int32_t f = 0; f < frames; ++f)
    for (int k = 0; k < channels; ++k) b.u8(sample(f, k));
  writeBytes(dir.file(name), b.bytes);
  return dir.file(name);
}

}  // namespace

class TestOscDraw : public QObject {
  Q_OBJECT

 private slots:
  void timeBaseAndPositioning() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 400);
    view.readRecording(recording(dir, "a.osd", 1, 10000, 25000, [](int32_t f, int) { return uint8_t(f); }),
                       kShowRecording);
    QCOMPARE(view.samplesPerScreen(), int64_t(10000));
    QCOMPARE(view.scrollMaximum(), int64_t(15000));
    int changes = 0;
    view.onChangePosition.connect([&] { ++changes; });
    view.setPosition(20000);
    QCOMPARE(view.position(), int64_t(15000));
    QCOMPARE(view.BeginTimeMS, 1500);
    QCOMPARE(changes, 1);
    // Every listener hears of a change, whoever connected first.
    int others = 0;
    view.onChangePosition.connect([&] { ++others; });
    view.setPosition(100);
    QCOMPARE(changes, 2);
    QCOMPARE(others, 1);
    view.setPosition(20000);
    // The pass starts at the position: its first column holds frame 15000.
    QCOMPARE(view.pass.FirstFrame[size_t(view.plotLeft())], int64_t(15000));
    view.setPosition(-5);
    QCOMPARE(view.position(), int64_t(0));

    ToscDrawWindow shortView;
    shortView.readRecording(recording(dir, "b.osd", 1, 10000, 4000, [](int32_t, int) { return uint8_t(9); }),
                            kShowRecording);
    QCOMPARE(shortView.scrollMaximum(), int64_t(0));
  }

  void blockRatesGiveTheTimeOfOldRecordings() {
    TempDir dir;
    RecBytes b;
    b.u8(1).descriptor(0, 1, "old", 1, 0, 0, 0, "").i32(1000).i32(4000);
    const int32_t rates[] = {1000, 2000, 4000, 4000};
    for (int32_t rate : rates) b.i32(rate).fill(1000, 100);
    writeBytes(dir.file("old.osd"), b.bytes);
    ToscDrawWindow view;
    view.resize(600, 300);
    view.setScreenLengthMS(100);
    view.readRecording(dir.file("old.osd"), kShowRecording);
    view.setPosition(2500);
    // 1000 frames at 1000/s, 1000 at 2000/s, then 500 at 4000/s.
    QCOMPARE(view.BeginTimeMS, 1000 + 500 + 125);
  }

  void autoSizeAndLayout() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 500);
    view.readRecording(recording(dir, "eight.osd", 8, 1000, 3000, [](int32_t f, int k) { return uint8_t(f + k); }),
                       kShowRecording);
    view.autoSizeChannels();
    for (const auto& line : view.model.Channels) {
      QCOMPARE(line.rec->BandHeight, 56);
      QCOMPARE(line.rec->TraceHeight, 56);
    }
    QCOMPARE(view.layoutHeight(), 2 * 10 + 5 + 8 * (56 + 5));
    // The bands are laid out without painting.
    const TChannelRecord& third = *view.model.channelAt(2);
    QCOMPARE(third.BandTop, 10 + 2 * (56 + 5));
    QCOMPARE(third.BandBottom, third.BandTop + 56);
    QCOMPARE(view.hitChannel(third.BandTop + 3), 3);
    QCOMPARE(view.hitChannel(2), -1);

    // A hidden channel takes no band, here and in the layout height.
    view.model.setVisible(2, false);
    QCOMPARE(third.BandTop, 10 + 56 + 5);
    QCOMPARE(view.layoutHeight(), 2 * 10 + 5 + 7 * (56 + 5));
    QCOMPARE(view.hitChannel(third.BandTop + 3), 3);
    // Overlay mode: one band for all.
    view.setOverlayMode(true);
    QCOMPARE(third.BandTop, 10);
    QCOMPARE(view.layoutHeight(), 2 * 10 + 5 + 56 + 5);
  }

  // Painting draws what the model holds and changes none of it.
  void paintingChangesNothing() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 400);
    view.setScreenLengthMS(100);
    view.readRecording(recording(dir, "p.osd", 3, 10000, 20000,
                                 [](int32_t f, int k) { return uint8_t(f % (100 + 10 * k) < 40 ? 20 : 230); }),
                       kShowRecording);
    view.autoSizeChannels();
    view.model.addTimeMarker(500);
    TChannelRecord& ch = *view.model.channelAt(1);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 128;
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    view.setPosition(300);
    view.TrackMVoltage = true;
    view.moveReadout(400);
    auto snapshot = [&] {
      QStringList state;
      for (size_t i = 0; i < view.model.Channels.size(); ++i) {
        const TChannelRecord& c = *view.model.Channels[i].rec;
        state << QString("%1 %2 %3 %4 %5").arg(c.BandTop).arg(c.BandBottom).arg(view.model.BaseY[i])
                     .arg(double(c.Period)).arg(double(c.Frequency));
      }
      for (const auto& m : view.model.Markers) state << QString("%1 %2").arg(m->x).arg(m->onScreen);
      state << QString::number(view.pass.passCount()) << QString::number(view.readoutColumn());
      return state;
    };
    const QStringList before = snapshot();
    QVERIFY(view.model.Markers[0]->onScreen);
    QVERIFY(view.pulseReadoutOf(1) && view.pulseReadoutOf(1)->valid);
    view.picture();
    view.picture();
    QCOMPARE(snapshot(), before);
  }

  // The time axis's labels stand inside the view: the last one, at the
  // plot's right edge, left of its tick.
  void timeAxisLabelsStayInTheView() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.setScreenLengthMS(1000);
    view.TicksTime = 1000;
    view.readRecording(recording(dir, "t.osd", 1, 1000, 5000, [](int32_t f, int) { return uint8_t(f); }),
                       kShowRecording);
    view.setPosition(1000);
    const auto labels = view.timeAxisLabels();
    QCOMPARE(int(labels.size()), 10);
    QCOMPARE(QString::fromStdString(labels.front().tick.label), QString("1.1 s"));
    QCOMPARE(labels.back().tick.x, view.plotLeft() + view.plotWidth());
    for (const auto& label : labels) QVERIFY(view.rect().contains(label.rect));

    // Ticks closer than their labels are wide: every tick stays, and a label
    // that would run into the one shown before it is left out.
    view.resize(300, 300);
    view.setScreenLengthMS(600000);
    view.TicksTime = 600000;  // a minute on a ten-minute screen: 23 px apart
    view.setPosition(0);
    const auto crowded = view.timeAxisLabels();
    QCOMPARE(int(crowded.size()), 10);
    int shown = 0;
    QRect before;
    for (const auto& label : crowded) {
      if (!label.rect.isValid()) continue;
      ++shown;
      QVERIFY(view.rect().contains(label.rect));
      if (before.isValid()) QVERIFY(label.rect.left() > before.right());
      before = label.rect;
    }
    QVERIFY(shown >= 4 && shown < 10);
  }

  // The readout's lines fit its band whatever the font's leading.
  void pulseReadoutTextFitsItsBand() {
    for (int band : {30, 50, 56, 90, 200, 600})
      for (int lines : {1, 2, 3}) {
        const int height = pulseReadoutFontHeight(band, lines);
        if (height <= 0) continue;
        const QFontMetrics metrics(ToscDrawWindow::pulseReadoutFont(height));
        QVERIFY2(metrics.height() * lines <= band, qPrintable(QString("%1 / %2").arg(band).arg(lines)));
        QVERIFY(metrics.height() >= height - 4 || height < 6);  // and not much smaller than it may be
      }
  }

  // The base markers A and B stand out on the black view.
  void baseMarkersAreVisible() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.readRecording(recording(dir, "m.osd", 1, 1000, 5000, [](int32_t, int) { return uint8_t(9); }),
                       kShowRecording);
    view.setBaseMarkersVisible(true);
    QCOMPARE(view.model.baseMarkers.size(), size_t(2));
    const QImage picture = view.picture();
    for (const TMarkerAInfo* m : view.model.baseMarkers) {
      QVERIFY(m->color != view.backgroundColor);
      QCOMPARE(picture.pixelColor(m->position, 150), QColor(int(m->color & 0xFF), int((m->color >> 8) & 0xFF),
                                                             int((m->color >> 16) & 0xFF)));
    }
    QVERIFY(view.model.baseMarkers[0]->color != view.model.baseMarkers[1]->color);
  }

  // Columns no frame reaches hold none: everything that turns a column into
  // a frame stops at the data's end, even after a longer recording was shown.
  void aShortRecordingEndsItsColumns() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(1070, 300);  // 1000 columns
    view.setScreenLengthMS(1000);
    view.readRecording(recording(dir, "long.osd", 1, 10000, 25000, [](int32_t f, int) { return uint8_t(f); }),
                       kShowRecording);
    view.setPosition(15000);
    // 3000 frames of a 100 Hz square wave at 10 kHz: 300 columns of data.
    view.readRecording(recording(dir, "short.osd", 1, 10000, 3000,
                                 [](int32_t f, int) { return uint8_t(f % 100 < 40 ? 20 : 230); }),
                       kShowRecording);
    const int right = view.plotLeft() + view.plotWidth();
    QCOMPARE(view.pass.lastColumn(), int64_t(view.plotLeft() + 300));
    QCOMPARE(view.pass.FirstFrame[size_t(right)], int64_t(-1));
    QCOMPARE(view.pass.lastFrameAtColumn(right), int64_t(2999));
    QCOMPARE(view.pass.frameAtColumn(0), int64_t(0));
    QCOMPARE(view.pass.columnOfFrame(2999), int64_t(view.plotLeft() + 300));
    QCOMPARE(view.pass.columnOfFrame(3000), int64_t(-1));

    // The pulse readout measures the 3000 frames.
    TChannelRecord& ch = *view.model.channelAt(0);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 128;
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    view.redraw();
    QVERIFY(view.pulseReadoutOf(0) && view.pulseReadoutOf(0)->valid);
    QCOMPARE(double(ch.Frequency), 100.0);

    // The meter across the end: the time and the crossings of this recording.
    const int y = view.model.BaseY[0] - ch.YLookup[128];
    const MeterReading reading = readMeter(view.model, view.pass, view.plotLeft() + 100, right, y);
    QCOMPARE(reading.channel, 0);
    QVERIFY(std::abs(reading.seconds - 0.2) < 1e-9);
    QVERIFY(!reading.crossingFrames.empty());
    for (int32_t frame : reading.crossingFrames) QVERIFY(frame >= 1000 && frame < 3000);
    QVERIFY(std::abs(reading.hertz - 100) < 1);
  }

  // The rolling strip is a ring: the pulse readout and the meter read its
  // frames around the ring, never past it (the guard pages would stop the
  // test), and measure what the ring holds.
  void rollingReadoutsReadTheRing() {
    ToscDrawWindow view;
    view.resize(1070, 200);
    view.model.resetForLoad(kStreamRecording);
    view.model.addChannel(1, "roll", 0, 1500, 1, 9, "");
    view.model.resetChannels(8192);
    view.setScreenLengthMS(1000);
    view.autoSizeChannels();
    GuardedBuffer ring(8192);  // two pages: one screen of frames
    const int64_t ringFrames = int64_t(ring.size());
    TChannelRecord& ch = *view.model.channelAt(0);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 128;
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    view.model.LiveBuffer = ring.data();
    view.rollMode = true;
    view.rollRingBytes = ringFrames;
    int64_t written = 0;
    for (int step = 0; step < 40; ++step) {
      // A square wave of 100 frames: 40 above the level, 60 below.
      for (int i = 0; i < 1700; ++i, ++written) ring.data()[written % ringFrames] = written % 100 < 40 ? 20 : 230;
      view.RollEnd = written % ringFrames;
      view.RollWrapped = written >= ringFrames;
      view.RollStart = view.RollWrapped ? view.RollEnd + 1 : 0;
      view.rollRedraw();
      const PulseReadout* readout = view.pulseReadoutOf(0);
      QVERIFY(readout && readout->valid);
      // 40 and 60 frames at 8192 Hz, each rounded to 10 us: 488 + 732.
      QVERIFY2(std::abs(double(ch.Frequency) - 100000.0 / 1220) < 1e-9, qPrintable(QString::number(double(ch.Frequency))));
      const int y = view.model.BaseY[0] - ch.YLookup[128];
      const MeterReading reading =
          readMeter(view.model, view.pass, view.plotLeft(), view.plotLeft() + view.plotWidth(), y);
      QVERIFY(reading.crossingFrames.size() >= 20);
      for (int32_t frame : reading.crossingFrames)
        QVERIFY(frame >= view.model.liveFirst && frame < view.model.liveFirst + view.model.liveCount);
    }
    QVERIFY(view.model.liveFirst > 4 * ringFrames);  // frames count on past many turns of the ring
  }

  // A live screen's edge stays where the loop put it, at the same time on
  // the screen, whatever redraws it later.
  void aLiveScreenKeepsItsEdge() {
    ToscDrawWindow view;
    view.resize(1070, 300);
    view.model.resetForLoad(kStreamRecording);
    view.model.addChannel(1, "edge", 0, 1500, 1, 9, "");
    view.model.resetChannels(20000);
    view.setScreenLengthMS(10);  // 200 frames over 1000 columns: 5 a frame
    std::vector<uint8_t> frames(210, 200);
    std::fill(frames.begin() + 101, frames.end(), 50);
    view.showLiveFrames(frames.data(), int64_t(frames.size()), -0.4);
    // Frame 101, the first below, is drawn at (101 - 0.4) x 5 columns.
    QCOMPARE(view.pass.columnOfFrame(101), int64_t(view.plotLeft() + 503));
    view.autoSizeChannels();
    QCOMPARE(view.pass.columnOfFrame(101), int64_t(view.plotLeft() + 503));
    view.resize(2070, 300);  // 2000 columns: twice as far from the left
    view.redraw();
    QCOMPARE(view.pass.columnOfFrame(101), int64_t(view.plotLeft() + 1006));
  }


  void fitUsesTheScreenExtremes() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.readRecording(
        recording(dir, "fit.osd", 1, 1000, 2000, [](int32_t f, int) { return uint8_t(f % 2 ? 100 : 150); }),
        kShowRecording);
    view.picture();
    TChannelRecord& ch = *view.model.channelAt(0);
    QCOMPARE(int(ch.RawAtMaxY), 150);
    QCOMPARE(int(ch.RawAtMinY), 100);
    const int band = ch.BandHeight;
    view.fitChannel(1, 0.8);
    QCOMPARE(ch.TraceHeight, int(std::nearbyint(0.8 * band * 255 / 50)));
  }

  void flatChannelLiesWhereItsLookupSays() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(640, 240);
    view.readRecording(recording(dir, "flat.osd", 2, 5000, 10000, [](int32_t, int k) { return uint8_t(k ? 40 : 128); }),
                       kShowRecording);
    const QImage picture = view.picture();
    const TChannelRecord& flat = *view.model.channelAt(0);
    const int y = view.model.BaseY[0] - flat.YLookup[128];
    QCOMPARE(int(flat.RawAtMaxY), 128);
    QCOMPARE(int(flat.RawAtMinY), 128);
    for (int x : {view.plotLeft() + 150, view.plotLeft() + 300})
      QCOMPARE(picture.pixelColor(x, y), QColor(0, 255, 0));  // lime
    const TChannelRecord& second = *view.model.channelAt(1);
    QCOMPARE(picture.pixelColor(view.plotLeft() + 200, view.model.BaseY[1] - second.YLookup[40]),
             QColor(255, 255, 0));  // yellow
    QCOMPARE(picture.pixelColor(view.plotLeft() + 200, y - 3), QColor(0, 0, 0));
  }

  void wideWindowsDrawWithinTheTables() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(3840, 2160);
    view.readRecording(recording(dir, "wide.osd", 3, 20000, 40000, [](int32_t f, int k) { return uint8_t(f * (k + 1)); }),
                       kShowRecording);
    view.autoSizeChannels();
    QVERIFY(view.plotWidth() < kMaxPlotColumns);
    const QImage picture = view.picture();
    QCOMPARE(picture.width(), 3840);
    view.resize(9000, 300);
    view.redraw();
    QVERIFY(view.plotLeft() + view.plotWidth() < kFrameTableColumns);
    view.picture();
  }

  // A scroll either way draws once and shows what a view opened at the new
  // position shows, to the pixel, with the same tables under the pointer.
  void scrollingEitherWayDrawsWhatAFreshViewDraws() {
    TempDir dir;
    const std::string path = recording(dir, "long.osd", 3, 100000, 300000, [](int32_t f, int k) {
      return uint8_t(k == 0 ? f / 97 : k == 1 ? ((f / 1234) % 2 ? 40 : 220) : (f * 2654435761u) >> 24);
    });
    ToscDrawWindow view;
    view.resize(1070, 300);  // 1000 plot columns, 100 frames per column
    view.readRecording(path, kShowRecording);
    view.model.setInverted(2, true);
    view.model.channelById(3)->TraceMode = 2;
    view.redraw();
    const int passes = view.pass.passCount();
    view.setPosition(10);  // less than a column: nothing to draw
    QCOMPARE(view.pass.passCount(), passes);
    int drawn = passes;
    for (int64_t to : {50000, 20000, 20137, 120000, 60000}) {
      view.setPosition(to);
      QCOMPARE(view.pass.passCount(), ++drawn);
      ToscDrawWindow fresh;
      fresh.resize(view.size());
      fresh.readRecording(path, kShowRecording, to);
      fresh.model.setInverted(2, true);
      fresh.model.channelById(3)->TraceMode = 2;
      fresh.redraw();
      QCOMPARE(view.pass.screenStartFrame(), to);
      QVERIFY2(view.picture() == fresh.picture(), qPrintable(QString("at %1").arg(to)));
      for (int x = view.plotLeft(); x <= view.plotLeft() + view.plotWidth(); ++x) {
        QCOMPARE(view.pass.frameAtColumn(x), fresh.pass.frameAtColumn(x));
        QCOMPARE(view.pass.lastFrameAtColumn(x), fresh.pass.lastFrameAtColumn(x));
      }
      for (int id = 1; id <= 3; ++id)
        QVERIFY(view.model.channelById(id)->ColMax == fresh.model.channelById(id)->ColMax);
    }
  }

  // A long recording gets its summary after opening, on another thread,
  // telling its progress; passes over long spans then read the summary and
  // draw what they drew without it.
  void aLongRecordingIsSummarisedAfterOpening() {
    TempDir dir;
    const int32_t frames = int32_t(ToscDrawWindow::kSummaryFromFrames + 5000);
    const std::string path = recording(dir, "long.osd", 2, 100000, frames, [](int32_t f, int k) {
      return uint8_t(k == 0 ? 128 + 100 * std::sin(f / 3000.0) : ((f / 777) % 2 ? 30 : 220) + (f % 11 == 0 ? 20 : 0));
    });
    ToscDrawWindow view;
    view.resize(1070, 300);
    std::vector<int> progress;
    view.onSummaryProgress.connect([&](int permille) { progress.push_back(permille); });
    view.setScreenLengthMS(frames / 100);  // the whole recording
    view.readRecording(path, kShowRecording);
    QVERIFY(!view.pass.summarised());
    const QImage walked = view.picture();
    QTRY_VERIFY(view.model.summary != nullptr);
    QCOMPARE(progress.back(), -1);
    QVERIFY(!view.buildingSummary());
    view.redraw();
    QVERIFY(view.pass.summarised());
    QVERIFY(view.picture() == walked);
    view.setPosition(12345);  // no whole screen to move: nothing moves
    view.setScreenLengthMS(frames / 150);
    view.setPosition(54321);
    QVERIFY(view.pass.summarised());
    const QImage summarised = view.picture();
    view.model.summary.reset();
    view.redraw();
    QVERIFY(!view.pass.summarised());
    QVERIFY(view.picture() == summarised);
    view.closeRecording();
  }

  // A screen that reads long is read on another thread: until it is done
  // the picture and the tables stay those of the last screen; a newer
  // request cancels it; what is adopted is what a pass on the GUI thread
  // draws; closing stops it at once.
  void slowScreensAreReadOffTheGuiThread() {
    TempDir dir;
    const std::string path = recording(dir, "slow.osd", 3, 100000, 300000, [](int32_t f, int k) {
      return uint8_t(k == 0 ? f / 97 : k == 1 ? ((f / 1234) % 2 ? 40 : 220) : (f * 2654435761u) >> 24);
    });
    const auto sameAsOnTheGuiThread = [&](ToscDrawWindow& view) {
      ToscDrawWindow plain;
      plain.resize(view.size());
      plain.readRecording(path, kShowRecording, view.position());
      QVERIFY(!plain.passPending());
      QVERIFY(view.picture() == plain.picture());
      for (int x = view.plotLeft(); x <= view.plotLeft() + view.plotWidth(); ++x)
        QCOMPARE(view.pass.frameAtColumn(x), plain.pass.frameAtColumn(x));
      for (int id = 1; id <= 3; ++id) QVERIFY(view.model.channelById(id)->ColMin == plain.model.channelById(id)->ColMin);
    };
    ToscDrawWindow view;
    view.resize(1070, 300);
    view.slowPassBytes = 1;  // every screen reads long
    view.readRecording(path, kShowRecording, 20000);
    QVERIFY(view.passPending());
    QTRY_VERIFY(!view.passPending());
    QCOMPARE(view.pass.screenStartFrame(), int64_t(20000));
    sameAsOnTheGuiThread(view);

    const int passes = view.pass.passCount();
    const QImage before = view.picture();
    view.setPosition(50000);
    QVERIFY(view.passPending());
    view.setPosition(120000);  // cancels the reading for 50000
    QCOMPARE(view.pass.screenStartFrame(), int64_t(20000));
    QVERIFY(view.picture() == before);
    QTRY_VERIFY(!view.passPending());
    QCOMPARE(view.pass.passCount(), passes + 1);
    QCOMPARE(view.pass.screenStartFrame(), int64_t(120000));
    sameAsOnTheGuiThread(view);

    // A scroll that reads a tenth of a long screen is made at once, keeping
    // the other columns; one that reads most of it is a job again.
    const int64_t screen = view.samplesPerScreen();
    view.slowPassBytes = screen * 3 / 2;
    view.setPosition(120000 + screen / 10);
    QVERIFY(!view.passPending());
    QCOMPARE(view.pass.passCount(), passes + 2);
    sameAsOnTheGuiThread(view);
    view.setPosition(120000 - screen / 2);
    QVERIFY(view.passPending());
    QTRY_VERIFY(!view.passPending());
    sameAsOnTheGuiThread(view);

    view.setPosition(10000);
    QVERIFY(view.passPending());
    view.closeRecording();
    QVERIFY(!view.passPending());
    QTest::qWait(50);
    QCOMPARE(view.model.channelCount(), 0);
  }

  // A square wave of 100 Hz (40 frames up, 60 down at 10 kHz) read by the
  // pulse readout of the drawing.
  void pulseReadoutMeasuresTheShownFrames() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.setScreenLengthMS(100);
    view.readRecording(recording(dir, "pwm.osd", 1, 10000, 20000,
                                 [](int32_t f, int) { return uint8_t(f % 100 < 40 ? 20 : 230); }),
                       kShowRecording);
    TChannelRecord& ch = *view.model.channelAt(0);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 128;
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    ch.ShowDuty = 1;
    view.redraw();  // a readout switched on is measured by the next pass
    QCOMPARE(double(ch.Frequency), 100.0);
    QVERIFY(std::abs(double(ch.Duty) - 60.0) < 1e-9 || std::abs(double(ch.Duty) - 40.0) < 1e-9);
    // The yellow level line crosses the plot at the level's height.
    const QImage picture = view.picture();
    const int levelY = view.model.BaseY[0] - ch.YLookup[128];
    QCOMPARE(picture.pixelColor(view.plotLeft() + 300, levelY), QColor(255, 255, 0));
  }

  // The loop appends frames to a ring of one screen; every drawing shows the
  // newest frame at the right end of the strip.
  void rollingDisplayKeepsTheNewestAtTheRight() {
    ToscDrawWindow view;
    view.resize(1070, 200);  // 1000 columns
    view.model.resetForLoad(kStreamRecording);
    view.model.addChannel(1, "roll", 0, 1500, 1, 9, "");
    view.model.resetChannels(10000);  // 10000 frames per second
    view.setScreenLengthMS(1000);
    const int64_t ringFrames = 10000;
    std::vector<uint8_t> ring(static_cast<size_t>(ringFrames));
    view.model.LiveBuffer = ring.data();
    view.rollMode = true;
    view.rollRingBytes = ringFrames;
    int64_t written = 0;
    for (int step = 0; step < 30; ++step) {
      for (int i = 0; i < 1700; ++i, ++written) ring[size_t(written % ringFrames)] = uint8_t(written / 50);
      view.RollEnd = written % ringFrames;
      view.RollWrapped = written >= ringFrames;
      view.RollStart = view.RollWrapped ? view.RollEnd : 0;
      view.rollRedraw();
      QCOMPARE(view.pass.lastDrawnFrame(), written - 1);
      if (view.RollWrapped) {
        // The oldest frame kept in the ring starts the strip; the newest ends it.
        QVERIFY(view.pass.screenStartFrame() == written - ringFrames);
        const int64_t last = view.pass.LastFrame[size_t(view.plotLeft() + 999)];
        QVERIFY2(last >= written - 11, qPrintable(QString::number(last)));
      } else {
        QCOMPARE(view.pass.screenStartFrame(), int64_t(0));  // grows from the left edge
      }
    }
    QVERIFY(view.pass.passCount() > 20);
  }
};

QTEST_MAIN(TestOscDraw)
#include "test_oscdraw.moc"
