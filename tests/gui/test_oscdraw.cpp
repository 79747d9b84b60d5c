// ToscDrawWindow under the offscreen platform: time base, layout operations
// and where the picture puts a trace.
#include <QtTest>

#include "view/oscmodel.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/oscdraw.h"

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
    view.ReadRecording(recording(dir, "a.osd", 1, 10000, 25000, [](int32_t f, int) { return uint8_t(f); }),
                       kShowRecording);
    QCOMPARE(view.samplesPerScreen(), int64_t(10000));
    QCOMPARE(view.scrollMaximum(), int64_t(15000));
    int changes = 0;
    view.onChangePosition.connect([&] { ++changes; });
    view.setPosition(20000);
    QCOMPARE(view.position(), int64_t(15000));
    QCOMPARE(view.BeginTimeMS, 1500);
    QCOMPARE(changes, 1);
    // The pass starts at the position: its first column holds frame 15000.
    QCOMPARE(view.pass.FirstFrame[size_t(view.plotLeft())], int64_t(15000));
    view.setPosition(-5);
    QCOMPARE(view.position(), int64_t(0));

    ToscDrawWindow shortView;
    shortView.ReadRecording(recording(dir, "b.osd", 1, 10000, 4000, [](int32_t, int) { return uint8_t(9); }),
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
    view.ReadRecording(dir.file("old.osd"), kShowRecording);
    view.setPosition(2500);
    // 1000 frames at 1000/s, 1000 at 2000/s, then 500 at 4000/s.
    QCOMPARE(view.BeginTimeMS, 1000 + 500 + 125);
  }

  void autoSizeAndLayout() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 500);
    view.ReadRecording(recording(dir, "eight.osd", 8, 1000, 3000, [](int32_t f, int k) { return uint8_t(f + k); }),
                       kShowRecording);
    view.AutoSizeChannels();
    for (const auto& line : view.model.Channels) {
      QCOMPARE(line.rec->BandHeight, 56);
      QCOMPARE(line.rec->TraceHeight, 56);
    }
    QCOMPARE(view.LayoutHeight(), 2 * 10 + 5 + 8 * (56 + 5));
    view.picture();  // lays out the bands
    const TChannelRecord& third = *view.model.ChannelAt(2);
    QCOMPARE(view.HitChannel(third.BandTop + 3), 3);
    QCOMPARE(view.HitChannel(2), -1);
  }

  void fitUsesTheScreenExtremes() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.ReadRecording(
        recording(dir, "fit.osd", 1, 1000, 2000, [](int32_t f, int) { return uint8_t(f % 2 ? 100 : 150); }),
        kShowRecording);
    view.picture();
    TChannelRecord& ch = *view.model.ChannelAt(0);
    QCOMPARE(int(ch.RawAtMaxY), 150);
    QCOMPARE(int(ch.RawAtMinY), 100);
    const int band = ch.BandHeight;
    view.FitChannel(1, 0.8);
    QCOMPARE(ch.TraceHeight, int(std::nearbyint(0.8 * band * 255 / 50)));
  }

  void flatChannelLiesWhereItsLookupSays() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(640, 240);
    view.ReadRecording(recording(dir, "flat.osd", 2, 5000, 10000, [](int32_t, int k) { return uint8_t(k ? 40 : 128); }),
                       kShowRecording);
    const QImage picture = view.picture();
    const TChannelRecord& flat = *view.model.ChannelAt(0);
    const int y = view.model.BaseY[0] - flat.YLookup[128];
    QCOMPARE(int(flat.RawAtMaxY), 128);
    QCOMPARE(int(flat.RawAtMinY), 128);
    for (int x : {view.plotLeft() + 150, view.plotLeft() + 300})
      QCOMPARE(picture.pixelColor(x, y), QColor(0, 255, 0));  // lime
    const TChannelRecord& second = *view.model.ChannelAt(1);
    QCOMPARE(picture.pixelColor(view.plotLeft() + 200, view.model.BaseY[1] - second.YLookup[40]),
             QColor(255, 255, 0));  // yellow
    QCOMPARE(picture.pixelColor(view.plotLeft() + 200, y - 3), QColor(0, 0, 0));
  }

  void wideWindowsDrawWithinTheTables() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(3840, 2160);
    view.ReadRecording(recording(dir, "wide.osd", 3, 20000, 40000, [](int32_t f, int k) { return uint8_t(f * (k + 1)); }),
                       kShowRecording);
    view.AutoSizeChannels();
    QVERIFY(view.plotWidth() < kMaxPlotColumns);
    const QImage picture = view.picture();
    QCOMPARE(picture.width(), 3840);
    view.resize(9000, 300);
    view.Redraw();
    QVERIFY(view.plotLeft() + view.plotWidth() < kFrameTableColumns);
    view.picture();
  }

  void scrollingForwardContinuesThePass() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(1070, 300);  // 1000 plot columns
    view.ReadRecording(recording(dir, "long.osd", 1, 100000, 300000, [](int32_t f, int) { return uint8_t(f / 97); }),
                       kShowRecording);
    const int passes = view.pass.passCount();
    view.setPosition(10);  // less than a column: nothing to draw
    QCOMPARE(view.pass.passCount(), passes);
    view.setPosition(50000);
    QCOMPARE(view.pass.passCount(), passes + 1);
    QCOMPARE(view.pass.screenStartFrame(), int64_t(50000));
    QCOMPARE(view.pass.LastFrame[size_t(view.plotLeft() + 999)] >= 149900, true);
  }

  // A square wave of 100 Hz (40 frames up, 60 down at 10 kHz) read by the
  // pulse readout of the drawing.
  void pulseReadoutMeasuresTheShownFrames() {
    TempDir dir;
    ToscDrawWindow view;
    view.resize(800, 300);
    view.setScreenLengthMS(100);
    view.ReadRecording(recording(dir, "pwm.osd", 1, 10000, 20000,
                                 [](int32_t f, int) { return uint8_t(f % 100 < 40 ? 20 : 230); }),
                       kShowRecording);
    TChannelRecord& ch = *view.model.ChannelAt(0);
    ch.PulseMeasure = 1;
    ch.PulseLevel = 128;
    ch.PulseEdges = 0x4C;
    ch.ShowFreq = 1;
    ch.ShowDuty = 1;
    view.Redraw();  // a readout switched on is measured by the next pass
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
    view.model.ResetForLoad(kStreamRecording);
    view.model.AddChannel(1, "roll", 0, 1500, 1, 9, "");
    view.model.ResetChannels(10000);  // 10000 frames per second
    view.setScreenLengthMS(1000);
    const int64_t ringFrames = 10000;
    std::vector<uint8_t> ring(static_cast<size_t>(ringFrames));
    view.model.LiveBuffer = ring.data();
    view.RollMode = true;
    view.RollRingBytes = ringFrames;
    int64_t written = 0;
    for (int step = 0; step < 30; ++step) {
      for (int i = 0; i < 1700; ++i, ++written) ring[size_t(written % ringFrames)] = uint8_t(written / 50);
      view.RollEnd = written % ringFrames;
      view.RollWrapped = written >= ringFrames;
      view.RollStart = view.RollWrapped ? view.RollEnd : 0;
      view.RollRedraw();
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
