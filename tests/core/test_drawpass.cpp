// The drawing pass against a plain frame-by-frame reference.
#include <gtest/gtest.h>

#include <random>

#include "view/oscmodel.h"
#include "recording/summary.h"
#include "view/drawpass.h"

namespace {

// Frames delivered in pieces of `piece` frames (odd sizes exercise runs that
// straddle chunks, as display blocks do).
FrameChunkSource chunksOf(const std::vector<uint8_t>& data, int frameBytes, int64_t piece) {
  // The position sits behind a shared pointer because the returned lambda is not mutable and
  // cannot change a captured plain integer; copies of the source share one position. `data` is
  // captured by reference, so the vector must outlive every source made from it.
  auto at = std::make_shared<int64_t>(0);
  return [&data, frameBytes, piece, at](const uint8_t*& frames, int64_t& count) {
    const int64_t total = int64_t(data.size()) / frameBytes;
    // Integer division drops a trailing partial frame. Once every whole frame has been handed out,
    // each call returns false, which ends the walk.
    if (*at >= total) return false;
    frames = data.data() + *at * frameBytes;
    // The last piece may be short. For example, 5000 frames in pieces of 777 come as six pieces of
    // 777 and then one of 338.
    count = std::min(piece, total - *at);
    *at += count;
    return true;
  };
}

// What the reference expects per channel. The column tables are indexed from plotLeft, and -1
// marks a column that was never closed. `extremes.x` holds the greatest height over closed columns
// and `extremes.y` the least, starting at 0 and 10000; a y still at 10000 is read as no column
// closed.
struct ReferenceChannel {
  std::vector<PolylinePoint> points;
  std::vector<int32_t> colY, colMax, colMin, colPoint;
  PolylinePoint extremes{0, 10000};
  uint8_t rawAtMaxY = 0, rawAtMinY = 0;
};

// The pass as written, one frame at a time.
std::vector<ReferenceChannel> referencePass(OscModel& model, const PassGeometry& g, const std::vector<uint8_t>& data,
                                            std::vector<int64_t>& first, std::vector<int64_t>& last) {
  // Frames are interleaved with n bytes each, so byte i of frame k is `data[k * n + i]`, channel
  // i's sample.
  const int n = model.storedChannelCount;
  const int64_t frames = int64_t(data.size()) / n;
  std::vector<ReferenceChannel> out(model.Channels.size());
  // The column still being filled for one channel: its height and raw byte ranges, the height sum
  // and count for the averaging modes, and `lastClosed`, the column closed before it, which lets a
  // jump over several columns fill the skipped ones.
  struct Open {
    int32_t yHigh, yLow;
    uint8_t rawMin, rawMax;
    int64_t ySum, yCount, lastClosed;
  };
  std::vector<Open> open(model.Channels.size());
  // Frame 0 alone is the first and last frame of its column. Every other table entry stays -1
  // until a frame reaches that column.
  const int64_t firstColumn = g.columnOf(0);
  first.assign(kFrameTableColumns, -1);
  last.assign(kFrameTableColumns, -1);
  first[size_t(firstColumn)] = last[size_t(firstColumn)] = 0;
  // Each channel opens its first column with frame 0 and starts its polyline there. A height is
  // BaseY minus the lookup of the raw byte.
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    out[i].colY.assign(kMaxPlotColumns, -1);
    out[i].colMax.assign(kMaxPlotColumns, -1);
    out[i].colMin.assign(kMaxPlotColumns, -1);
    out[i].colPoint.assign(kMaxPlotColumns, -1);
    const uint8_t r = data[i];
    const int32_t y = model.BaseY[i] - ch.YLookup[r];
    open[i] = {y, y, r, r, y, 1, firstColumn};
    out[i].points.push_back({int32_t(firstColumn), y});
  }
  int64_t column = firstColumn;
  // The walk stops at the geometry's last frame or at the end of the data, whichever comes first,
  // so a short recording simply leaves later columns untouched.
  for (int64_t k = 1; k <= g.lastFrame() && k < frames; ++k) {
    const int64_t x = g.columnOf(k);
    if (x == column) {
      last[size_t(x)] = k;
    } else {
      // A frame that jumps several columns becomes first and last of each one it passed. For
      // example, going from column 10 to 13 at frame k sets columns 11, 12 and 13 to k.
      for (int64_t c = column + 1; c <= x; ++c) first[size_t(c)] = last[size_t(c)] = k;
    }
    for (size_t i = 0; i < model.Channels.size(); ++i) {
      TChannelRecord& ch = *model.Channels[i].rec;
      ReferenceChannel& ref = out[i];
      Open& o = open[i];
      const uint8_t r = data[size_t(k * n) + i];
      const int32_t y = model.BaseY[i] - ch.YLookup[r];
      // A column closes only when a frame lands in a later one, and that frame opens the next
      // column. The final open column is never closed, so it adds no point and no table entry.
      if (x != column) {
        // Close the previous column.
        if (ch.TraceMode == 0) {
          // Trace mode 0 draws a vertical stroke: the low height, then the high one if it differs.
          // A flat column gives a single point.
          ref.points.push_back({int32_t(column), o.yLow});
          if (o.yHigh != o.yLow) ref.points.push_back({int32_t(column), o.yHigh});
        } else {
          // Rounds a/b half to even, using floor division so negative sums work. For example, 5/2
          // gives 2, 7/2 gives 4, and -5/2 gives q -3 with remainder 1, which is a tie on an odd
          // q, so the result is -2.
          auto rhe = [](int64_t a, int64_t b) {  // b > 0; a may be negative
            int64_t q = a / b, rem = a % b;
            if (rem < 0) rem += b, --q;
            if (2 * rem > b || (2 * rem == b && (q & 1))) ++q;
            return q;
          };
          int32_t avg = int32_t(rhe(o.ySum, o.yCount));
          // Mode 2 also averages the column mean with the previous point's height. For example, a
          // mean of 41 after a point at 40 gives rhe(81, 2) = 40, because 40.5 ties to the even
          // 40.
          if (ch.TraceMode == 2) avg = int32_t(rhe(avg + int64_t(ref.points.back().y), 2));
          ref.points.push_back({int32_t(column), avg});
        }
        // Several bytes may share a pixel height: the extreme byte on the
        // side of the extreme height is the one remembered.
        const bool maxIsLow = model.BaseY[i] - ch.YLookup[o.rawMax] >= model.BaseY[i] - ch.YLookup[o.rawMin];
        // The comparisons are strict, so a later column that only equals an extreme keeps the
        // earlier column's byte.
        if (o.yHigh > ref.extremes.x) ref.extremes.x = o.yHigh, ref.rawAtMaxY = maxIsLow ? o.rawMax : o.rawMin;
        if (o.yLow < ref.extremes.y) ref.extremes.y = o.yLow, ref.rawAtMinY = maxIsLow ? o.rawMin : o.rawMax;
        // Fills each column from the one after lastClosed up to the closed column with its values.
        // The min makes the very first column, whose lastClosed is itself, fill just itself.
        for (int64_t c = std::min(o.lastClosed + 1, column); c <= column; ++c) {
          const size_t rel = size_t(c - g.plotLeft);
          ref.colY[rel] = o.yHigh;
          ref.colMax[rel] = o.rawMax;
          ref.colMin[rel] = o.rawMin;
          // colPoint is the number of points pushed so far, that is, the polyline length once this
          // column is closed.
          ref.colPoint[rel] = int32_t(ref.points.size());
        }
        // Reopens the column with the current frame. lastClosed becomes the column just closed, so
        // the next close also covers any columns skipped in between.
        o = {y, y, r, r, y, 1, column};
      } else {
        o.yHigh = std::max(o.yHigh, y);
        o.yLow = std::min(o.yLow, y);
        o.rawMin = std::min(o.rawMin, r);
        o.rawMax = std::max(o.rawMax, r);
        o.ySum += y;
        ++o.yCount;
      }
    }
    column = x;
  }
  return out;
}

// One drawing setup: channel count, frame rate, screen length in ms, plot width in columns, frames
// of data, and the chunk size the pass reads in.
struct Scenario {
  int channels;
  int32_t rate;
  int32_t screenMs;
  int32_t plotWidth;
  int64_t frames;
  int64_t piece;
};

// Gives each channel a random band height, trace mode 0 to 2, inversion and trace height, and
// calls computeBaseY only after every channel is set.
void buildModel(OscModel& model, int channels, std::mt19937& random) {
  for (int id = 1; id <= channels; ++id) model.addChannel(id, "c", 0, 1500, 1, 9, "");
  for (int id = 1; id <= channels; ++id) {
    TChannelRecord& ch = *model.channelById(id);
    ch.BandHeight = 40 + int(random() % 80);
    ch.TraceMode = uint8_t(random() % 3);
    model.setInverted(id, random() % 2 == 1);
    model.setTraceHeight(id, 30 + int(random() % 200));
  }
  model.computeBaseY();
}

// Each channel takes its shape from its index mod 4: random bytes, a square wave flipping between
// 30 and 220 every 37 frames, a slow sine of 28 to 228 around 128, or near-flat noise from 128 to
// 132.
std::vector<uint8_t> signalFrames(int channels, int64_t frames, std::mt19937& random) {
  std::vector<uint8_t> data(size_t(frames * channels));
  for (int64_t f = 0; f < frames; ++f)
    for (int k = 0; k < channels; ++k) {
      const int shape = k % 4;
      uint8_t v = shape == 0   ? uint8_t(random())
                  : shape == 1 ? uint8_t((f / 37) % 2 ? 30 : 220)
                  : shape == 2 ? uint8_t(128 + 100 * std::sin(double(f) / 500))
                               : uint8_t(128 + (random() % 5));
      data[size_t(f * channels + k)] = v;
    }
  return data;
}

}  // namespace

TEST(DrawPass, MatchesTheFrameByFrameReference) {
  const Scenario scenarios[] = {
      {8, 20000, 1000, 700, 30000, 100000},  // many frames per column
      {3, 10000, 250, 523, 5000, 777},       // odd width, odd channel count
      {5, 1000, 100, 300, 400, 13},          // fewer frames than columns
      {1, 200000, 20, 1001, 5000, 4096},     // one channel
      {2, 50, 10, 400, 10, 3},               // a span shorter than a frame
      {7, 44100, 333, 1999, 20000, 999},
      {6, 10000, 1000, 3000, 12000, 5000},   // ends before the span
  };
  // A fixed seed makes every layout and signal repeat from run to run.
  std::mt19937 random(7);
  // One pass object for all: a pass must not keep what an earlier, longer
  // one left in its tables.
  DrawPass pass;
  for (const auto& s : scenarios) {
    OscModel model;
    buildModel(model, s.channels, random);
    const std::vector<uint8_t> data = signalFrames(s.channels, s.frames, random);
    PassGeometry g;
    g.plotLeft = 60;
    g.plotWidth = s.plotWidth;
    g.screenLengthMS = s.screenMs;
    g.rate = s.rate;
    // The pass reads the data in chunks of the scenario's piece size, while the reference reads
    // the whole vector, so chunk boundaries cannot change the result.
    pass.run(model, g, 0, chunksOf(data, s.channels, s.piece));
    std::vector<int64_t> first, last;
    const auto reference = referencePass(model, g, data, first, last);
    const std::string where = std::to_string(s.channels) + " channels, " + std::to_string(s.rate) + " Hz";
    for (size_t i = 0; i < reference.size(); ++i) {
      const TChannelRecord& ch = *model.Channels[i].rec;
      const ReferenceChannel& ref = reference[i];
      // `Points[0]` holds the extremes, so the pass's polyline starts at index 1, one past the
      // reference's index.
      ASSERT_EQ(ch.PointCount, int(ref.points.size())) << where << " channel " << i;
      for (int p = 0; p < ch.PointCount; ++p) {
        ASSERT_EQ(ch.Points[size_t(p + 1)].x, ref.points[size_t(p)].x) << where << " point " << p;
        ASSERT_EQ(ch.Points[size_t(p + 1)].y, ref.points[size_t(p)].y) << where << " point " << p;
      }
      EXPECT_EQ(ch.Points[0].x, ref.extremes.x) << where;
      EXPECT_EQ(ch.Points[0].y, ref.extremes.y) << where;
      // Raw bytes are compared only when some column was closed; otherwise neither side recorded
      // one.
      if (ref.extremes.y != 10000) {
        EXPECT_EQ(ch.RawAtMaxY, ref.rawAtMaxY) << where;
        EXPECT_EQ(ch.RawAtMinY, ref.rawAtMinY) << where;
      }
      for (size_t c = 0; c < ref.colY.size(); ++c) {
        // Only columns the reference closed are checked, so entries of unclosed columns are left
        // unchecked.
        if (ref.colY[c] < 0) continue;
        ASSERT_EQ(ch.ColY[c], ref.colY[c]) << where << " column " << c;
        ASSERT_EQ(ch.ColMax[c], ref.colMax[c]) << where << " column " << c;
        ASSERT_EQ(ch.ColMin[c], ref.colMin[c]) << where << " column " << c;
        ASSERT_EQ(ch.ColPoint[c], ref.colPoint[c]) << where << " column " << c;
      }
    }
    // Columns no frame reached hold -1; a lookup takes a column into those
    // that hold frames.
    int64_t lastDrawn = -1;
    for (size_t x = 0; x < first.size(); ++x) {
      ASSERT_EQ(pass.FirstFrame[x], first[x]) << where << " x " << x;
      ASSERT_EQ(pass.LastFrame[x], last[x]) << where << " x " << x;
      // lastDrawn is the last column that holds a frame and lies no further right than the plot's
      // right edge.
      if (first[x] >= 0 && int64_t(x) <= g.plotLeft + g.plotWidth) lastDrawn = int64_t(x);
    }
    ASSERT_EQ(pass.lastColumn(), lastDrawn) << where;
    // Probes below, at and beyond the drawn range. Each probe should read like the column it
    // clamps to; for example, x 0 reads the frames of plotLeft.
    for (int64_t x : {int64_t(0), int64_t(g.plotLeft), lastDrawn, lastDrawn + 1, int64_t(g.plotLeft + g.plotWidth),
                      int64_t(kFrameTableColumns)}) {
      const size_t at = size_t(std::clamp<int64_t>(x, g.plotLeft, lastDrawn));
      EXPECT_EQ(pass.frameAtColumn(x), first[at]) << where << " x " << x;
      EXPECT_EQ(pass.lastFrameAtColumn(x), last[at]) << where << " x " << x;
    }
    EXPECT_EQ(pass.columnOfFrame(last[size_t(lastDrawn)]), lastDrawn) << where;
    // The frame right after the last drawn one belongs to no drawn column, so the lookup yields
    // -1.
    EXPECT_EQ(pass.columnOfFrame(last[size_t(lastDrawn)] + 1), -1) << where;
  }
}

TEST(DrawPass, FlatChannelAndSquareWave) {
  OscModel model;
  model.addChannel(1, "flat", 0, 1500, 1, 9, "");
  model.addChannel(2, "square", 0, 1500, 1, 9, "");
  for (int id : {1, 2}) {
    model.channelById(id)->BandHeight = 100;
    model.setTraceHeight(id, 100);
  }
  std::vector<uint8_t> data;
  // 100001 frames at 1000 per column reach column 100, which closes columns 0 to 99. Channel 1
  // stays at 128, and channel 2 alternates between 240 and 10 every frame.
  for (int f = 0; f < 100001; ++f) {
    data.push_back(128);
    data.push_back(f % 2 ? 10 : 240);
  }
  PassGeometry g{60, 100, 1000, 100000, 0};  // 1000 frames per column
  DrawPass pass;
  pass.run(model, g, 0, chunksOf(data, 2, 100000));
  const TChannelRecord& flat = *model.channelAt(0);
  const int32_t flatY = model.BaseY[0] - flat.YLookup[128];
  EXPECT_EQ(flat.RawAtMaxY, 128);
  EXPECT_EQ(flat.RawAtMinY, 128);
  for (int p = 1; p <= flat.PointCount; ++p) EXPECT_EQ(flat.Points[size_t(p)].y, flatY);
  // Mode 0: a vertical stroke of two points per closed column.
  const TChannelRecord& square = *model.channelAt(1);
  // Every column holds both 10 and 240, so each one adds a low and a high point after the first
  // point.
  EXPECT_EQ(square.PointCount, 1 + 2 * 100);
  // Same model and pass, now in mean mode: one point per closed column.
  model.channelAt(1)->TraceMode = 1;
  pass.run(model, g, 0, chunksOf(data, 2, 100000));
  EXPECT_EQ(square.PointCount, 1 + 100);
}

TEST(DrawPass, ScrollingReusesTheColumnsAlreadyComputed) {
  OscModel model;
  model.addChannel(1, "a", 0, 1500, 1, 9, "");
  model.channelById(1)->BandHeight = 100;
  model.setTraceHeight(1, 100);
  std::vector<uint8_t> data(300000);
  // The value steps once per 100 frames, which is exactly one column here, so each column holds
  // one value.
  for (size_t f = 0; f < data.size(); ++f) data[f] = uint8_t(f / 100);
  PassGeometry g{60, 1000, 1000, 100000, 0};  // 100 frames per column
  DrawPass pass;
  pass.run(model, g, 0, chunksOf(data, 1, 100000));
  ASSERT_TRUE(pass.canContinue(g, 10));
  // 10 frames is a tenth of a 100-frame column, so nothing moves.
  EXPECT_EQ(pass.shiftFor(10), 0);  // less than a column: the picture stays

  // Half a screen: the old right half moves left, only the new half is walked.
  int64_t walked = 0;
  // The new frames begin right after the last frame drawn, so the source is given only that tail
  // of the data.
  const int64_t resumeAt = pass.lastDrawnFrame() + 1;
  std::vector<uint8_t> rest(data.begin() + resumeAt, data.end());
  // Wraps the chunk source to count how many frames the continuation pulls.
  FrameChunkSource counting = [&, inner = chunksOf(rest, 1, 5000)](const uint8_t*& f, int64_t& n) mutable {
    if (!inner(f, n)) return false;
    walked += n;
    return true;
  };
  ASSERT_TRUE(pass.canContinue(g, 50000));
  // A 50000-frame move at 100 frames per column shifts 500 columns.
  EXPECT_EQ(pass.continueFrom(model, 50000, counting), 500);
  // Only the new half, plus at most one 5000-frame piece of overshoot, may be read.
  EXPECT_LE(walked, 50000 + 5000);
  EXPECT_EQ(pass.screenStartFrame(), 50000);

  // The shifted picture equals a full pass from the new start.
  OscModel fresh;
  fresh.addChannel(1, "a", 0, 1500, 1, 9, "");
  fresh.channelById(1)->BandHeight = 100;
  fresh.setTraceHeight(1, 100);
  std::vector<uint8_t> fromNewStart(data.begin() + 50000, data.end());
  DrawPass full;
  full.run(fresh, g, 50000, chunksOf(fromNewStart, 1, 100000));
  const TChannelRecord& shifted = *model.channelAt(0);
  const TChannelRecord& reference = *fresh.channelAt(0);
  // The left column keeps the frames of its whole old column; from the next
  // one on the pictures agree.
  for (int c = 1; c < 990; ++c) {
    ASSERT_EQ(shifted.ColMax[size_t(c)], reference.ColMax[size_t(c)]) << c;
    ASSERT_EQ(shifted.ColY[size_t(c)], reference.ColY[size_t(c)]) << c;
  }
  // x starts at 61 because column 60, the plot's left edge, is the left column that keeps its old
  // frames.
  for (int x = 61; x < 1050; ++x) ASSERT_EQ(pass.FirstFrame[size_t(x)], full.FirstFrame[size_t(x)]) << x;
  EXPECT_FALSE(pass.canContinue(g, 40000)) << "backwards needs a full pass";
}

namespace {

// Frames from an absolute frame on, in pieces, counting what is walked, and
// a few frames anywhere.
RecordingAccess framesOf(const std::vector<uint8_t>& data, int frameBytes, int64_t piece, int64_t& walked) {
  RecordingAccess rec;
  rec.frames = int64_t(data.size()) / frameBytes;
  rec.readFrames = [&data, frameBytes](int64_t first, int64_t count, uint8_t* dest) {
    // The count is clamped to the frames left, never below 0. For example, with 10 frames, a read
    // of 5 from frame 8 copies and returns 2.
    count = std::clamp<int64_t>(int64_t(data.size()) / frameBytes - first, 0, count);
    std::copy_n(data.begin() + first * frameBytes, count * frameBytes, dest);
    return count;
  };
  // Each call makes an independent source with its own position, but all of them add to the
  // caller's `walked`, which must outlive them.
  rec.framesFrom = [&data, frameBytes, piece, &walked](int64_t from) -> FrameChunkSource {
    auto at = std::make_shared<int64_t>(from);
    return [&data, frameBytes, piece, &walked, at](const uint8_t*& frames, int64_t& count) {
      const int64_t total = int64_t(data.size()) / frameBytes;
      if (*at >= total) return false;
      frames = data.data() + *at * frameBytes;
      count = std::min(piece, total - *at);
      *at += count;
      walked += count;
      return true;
    };
  };
  return rec;
}

// Everything a pass leaves for drawing and reading, channel by channel.
void expectSamePass(const OscModel& a, const DrawPass& passA, const OscModel& b, const DrawPass& passB,
                    const std::string& where) {
  // Frame tables are compared over every entry, including columns past the drawn range.
  for (size_t x = 0; x < size_t(kFrameTableColumns); ++x) {
    ASSERT_EQ(passA.FirstFrame[x], passB.FirstFrame[x]) << where << " x " << x;
    ASSERT_EQ(passA.LastFrame[x], passB.LastFrame[x]) << where << " x " << x;
  }
  // Column tables are compared only up to B's last drawn column.
  const size_t columns = size_t(passB.lastColumn() - passB.geometry().plotLeft + 1);
  for (size_t i = 0; i < b.Channels.size(); ++i) {
    const TChannelRecord& ca = *a.Channels[i].rec;
    const TChannelRecord& cb = *b.Channels[i].rec;
    ASSERT_EQ(ca.PointCount, cb.PointCount) << where << " channel " << i;
    // p starts at 0 so that the extremes point is compared too.
    for (int p = 0; p <= cb.PointCount; ++p) {
      ASSERT_EQ(ca.Points[size_t(p)].x, cb.Points[size_t(p)].x) << where << " channel " << i << " point " << p;
      ASSERT_EQ(ca.Points[size_t(p)].y, cb.Points[size_t(p)].y) << where << " channel " << i << " point " << p;
    }
    EXPECT_EQ(ca.RawAtMaxY, cb.RawAtMaxY) << where;
    EXPECT_EQ(ca.RawAtMinY, cb.RawAtMinY) << where;
    for (size_t c = 0; c < columns; ++c) {
      ASSERT_EQ(ca.ColY[c], cb.ColY[c]) << where << " channel " << i << " column " << c;
      ASSERT_EQ(ca.ColMax[c], cb.ColMax[c]) << where << " channel " << i << " column " << c;
      ASSERT_EQ(ca.ColMin[c], cb.ColMin[c]) << where << " channel " << i << " column " << c;
      ASSERT_EQ(ca.ColPoint[c], cb.ColPoint[c]) << where << " channel " << i << " column " << c;
    }
  }
}

}  // namespace

// A scroll either way leaves what a full pass from the new start leaves,
// and walks only the columns whose frames are new when the move is a whole
// number of columns.
TEST(DrawPass, ScrollingEitherWayEqualsAFullPass) {
  // A scroll from one start frame to another. `whole` marks moves by whole columns, which are
  // checked for reuse and a bounded walk.
  struct Move {
    int64_t from, to;
    bool whole;  // by whole columns of frames: most columns are reused
  };
  struct Case {
    int channels;
    int32_t rate, screenMs, plotWidth;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      // 100 frames per column: moves by multiples of 200 keep every column's frames.
      {3, 100000, 1000, 1000, {{50000, 70000, true}, {70000, 50000, true}, {50000, 50400, true}, {50400, 50000, true},
                               {50000, 50037, false}, {50037, 10, false}, {150000, 249000, true}, {249000, 150000, true}}},
      // 163.93... frames per column: no move keeps all of them.
      {2, 200000, 1000, 1220, {{100000, 130000, false}, {130000, 100017, false}}},
      // The end of the recording within the screen.
      {5, 50000, 2000, 700, {{100000, 180000, true}, {180000, 120000, true}}},
  };
  // A fixed seed makes the layouts and the data repeat from run to run.
  std::mt19937 random(11);
  for (const Case& c : cases) {
    OscModel model, fresh;
    buildModel(model, c.channels, random);
    // The fresh model copies the layout read back from `model`, so it consumes no random draws and
    // matches whatever buildModel chose.
    for (int id = 1; id <= c.channels; ++id) {  // the same layout, inverted channels and trace modes included
      const TChannelRecord& ch = *model.channelById(id);
      fresh.addChannel(id, "c", 0, 1500, 1, 9, "");
      TChannelRecord& to = *fresh.channelById(id);
      to.BandHeight = ch.BandHeight;
      to.TraceMode = ch.TraceMode;
      fresh.setInverted(id, ch.Inverted != 0);
      fresh.setTraceHeight(id, ch.TraceHeight);
    }
    fresh.computeBaseY();
    const int64_t frames = 250000;
    const std::vector<uint8_t> data = signalFrames(c.channels, frames, random);
    const PassGeometry g{60, c.plotWidth, c.screenMs, c.rate, 0};
    for (const Move& m : c.moves) {
      const std::string where = std::to_string(c.channels) + " channels, " + std::to_string(m.from) + " -> " +
                                std::to_string(m.to);
      // A new pass for each move: it draws from `m.from`, then scrolls to `m.to`. `full` draws
      // `m.to` directly.
      DrawPass pass, full;
      int64_t walked = 0;
      pass.run(model, g, m.from, framesOf(data, c.channels, 7777, walked).framesFrom(m.from));
      ASSERT_TRUE(pass.canScroll(model, g, m.to)) << where;
      // The counter is reset so that only frames read by the scroll are counted.
      walked = 0;
      const int64_t reused = pass.scrollTo(model, m.to, framesOf(data, c.channels, 7777, walked));
      int64_t fullWalk = 0;
      full.run(fresh, g, m.to, framesOf(data, c.channels, 7777, fullWalk).framesFrom(m.to));
      expectSamePass(model, pass, fresh, full, where);
      if (m.whole) {
        EXPECT_GT(reused, 0) << where;
        // The bound allows the moved frames plus a 7777-frame piece of overshoot at each end. The
        // scroll must also never walk more than the full pass did.
        const int64_t moved = std::abs(m.to - m.from) + 2 * 7777;
        EXPECT_LE(walked, std::min(moved, fullWalk)) << where;
      }
    }
  }
}

TEST(DrawPass, NoScrollWhereTheLastPassCannotServe) {
  OscModel model;
  std::mt19937 random(3);
  buildModel(model, 2, random);
  const std::vector<uint8_t> data = signalFrames(2, 300000, random);
  // 100000 Hz over 1000 ms is a screen of 100000 frames, 100 per column.
  const PassGeometry g{60, 1000, 1000, 100000, 0};
  DrawPass pass;
  int64_t walked = 0;
  pass.run(model, g, 120000, framesOf(data, 2, 100000, walked).framesFrom(120000));
  // 90000 frames back is less than a screen, so this is allowed; 110000 back at 842 and 110001
  // ahead at 843 are not.
  EXPECT_TRUE(pass.canScroll(model, g, 30000));
  EXPECT_FALSE(pass.canScroll(model, g, 10000)) << "a screen back";
  EXPECT_FALSE(pass.canScroll(model, g, 230001)) << "a screen on";
  PassGeometry narrow = g;
  narrow.plotWidth = 999;
  EXPECT_FALSE(pass.canScroll(model, narrow, 120500)) << "another width";
  // A changed trace height bars scrolling, and restoring it allows it again, so the check compares
  // the current layout with the one the pass was drawn for.
  model.setTraceHeight(1, model.channelById(1)->TraceHeight + 1);
  EXPECT_FALSE(pass.canScroll(model, g, 120500)) << "another trace height";
  model.setTraceHeight(1, model.channelById(1)->TraceHeight - 1);
  EXPECT_TRUE(pass.canScroll(model, g, 120500));
  // Per the message, a run given a trailing 2 rebuilds one channel, and scrolling is barred after
  // it.
  pass.run(model, g, 120000, framesOf(data, 2, 100000, walked).framesFrom(120000), 2);
  EXPECT_FALSE(pass.canScroll(model, g, 120500)) << "one channel rebuilt";
  // 100000 Hz over 100 ms across 1000 columns gives 10 frames per column.
  const PassGeometry dense{60, 1000, 100, 100000, 0};  // 10 frames per column
  pass.run(model, dense, 100000, framesOf(data, 2, 100000, walked).framesFrom(100000));
  EXPECT_FALSE(pass.canScroll(model, dense, 120500)) << "too few frames per column";
}

namespace {

// Rare spikes on a noisy line: the extreme of a column then often lies in
// the part-cell at one of its ends.
std::vector<uint8_t> spikyFrames(int channels, int64_t frames, std::mt19937& random) {
  // Odd-indexed channels become noise from 120 to 128, with about one spike in 20000 frames,
  // either 5 to 44 or 200 to 249. Even channels keep their signalFrames shapes.
  std::vector<uint8_t> data = signalFrames(channels, frames, random);
  for (int64_t f = 0; f < frames; ++f)
    for (int k = 1; k < channels; k += 2) {
      uint8_t& v = data[size_t(f * channels + k)];
      v = uint8_t(120 + random() % 9);
      if (random() % 20000 == 0) v = uint8_t(random() % 2 ? 5 + random() % 40 : 200 + random() % 50);
    }
  return data;
}

std::shared_ptr<MinMaxSummary> summaryOf(const std::vector<uint8_t>& data, int channels) {
  // The summary is fed in pieces of 99999 frames and then finished. 3000000 frames come as 30 full
  // pieces and a last one of 30.
  auto summary = std::make_shared<MinMaxSummary>(channels, int64_t(data.size()) / channels);
  // In odd pieces, as blocks arrive.
  for (int64_t f = 0, total = int64_t(data.size()) / channels; f < total; f += 99999)
    summary->add(data.data() + f * channels, std::min<int64_t>(99999, total - f));
  summary->finish();
  return summary;
}

// Copies ids, band heights, trace modes, inversion and trace heights, then computes BaseY, so both
// models draw alike.
void copyLayout(const OscModel& from, OscModel& to) {
  for (size_t i = 0; i < from.Channels.size(); ++i) {
    const TChannelRecord& ch = *from.Channels[i].rec;
    to.addChannel(ch.Id, "c", 0, 1500, 1, 9, "");
    TChannelRecord& copy = *to.channelById(ch.Id);
    copy.BandHeight = ch.BandHeight;
    copy.TraceMode = ch.TraceMode;
    to.setInverted(ch.Id, ch.Inverted != 0);
    to.setTraceHeight(ch.Id, ch.TraceHeight);
  }
  to.computeBaseY();
}

}  // namespace

// A pass that reads the summary leaves exactly what a walk over every frame
// leaves, at any zoom and position; channels in the averaging trace modes
// make the pass walk every frame, since their points are mean heights.
TEST(DrawPass, SummarisedPassEqualsTheWalkOverEveryFrame) {
  struct Case {
    int channels;
    int32_t screenMs, plotWidth;
    int64_t start;
    // -1 keeps buildModel's random mode for each channel.
    int traceMode;  // of every channel; -1: each its own
  };
  const int32_t rate = 100000;
  // 3000000 frames at 100 kHz is 30 s, so a 30000 ms screen starting at 2000001 runs past the end.
  const int64_t frames = 3000000;
  const Case cases[] = {
      {1, 12000, 1000, 0, 0},         // 1200 frames per column
      {2, 29999, 1220, 12345, 0},     // 2458.9...
      {3, 30000, 700, 777777, 0},     // 4285.7...
      {5, 30000, 523, 2000001, 0},    // the recording ends within the screen
      {8, 29000, 1999, 99, 0},        // 1450.7...
      {2, 30000, 1000, 1000, 1},      // averaging: every frame
      {3, 20000, 900, 500, 2},
      {4, 20000, 900, 100256, -1},
      {2, 5000, 1000, 0, 0},          // 500 frames per column: every frame
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    OscModel model, plain;
    buildModel(model, c.channels, random);
    for (int id = 1; id <= c.channels; ++id)
      if (c.traceMode >= 0) model.channelById(id)->TraceMode = uint8_t(c.traceMode);
    copyLayout(model, plain);
    const std::vector<uint8_t> data = spikyFrames(c.channels, frames, random);
    const std::shared_ptr<MinMaxSummary> summary = summaryOf(data, c.channels);
    // `walked` counts frames pulled through chunk sources, and `read` counts frames fetched
    // through readFrames.
    int64_t walked = 0, read = 0;
    RecordingAccess rec = framesOf(data, c.channels, 65536, walked);
    rec.summary = summary.get();
    // The original reader is kept in a copy so the counting wrapper can forward to it.
    const auto readFrames = rec.readFrames;
    rec.readFrames = [&](int64_t first, int64_t count, uint8_t* dest) {
      read += count;
      return readFrames(first, count, dest);
    };
    const PassGeometry g{60, c.plotWidth, c.screenMs, rate, 0};
    const std::string where = std::to_string(c.channels) + " channels, " + std::to_string(c.screenMs) + " ms over " +
                              std::to_string(c.plotWidth) + " from " + std::to_string(c.start);
    DrawPass pass, full;
    pass.runRecording(model, g, c.start, rec);
    int64_t fullWalk = 0;
    full.run(plain, g, c.start, framesOf(data, c.channels, 65536, fullWalk).framesFrom(c.start));
    expectSamePass(model, pass, plain, full, where);
    // A summarised pass is expected only when the case's modes are all 0 and a column spans at
    // least kSummaryColumnFrames frames. A case of -1 counts as every frame even if every random
    // mode happens to be 0. For example, 5000 ms over 1000 columns is 500 frames per column.
    const bool everyFrame = c.traceMode != 0 || int64_t(c.screenMs) * rate / 1000 / c.plotWidth < kSummaryColumnFrames;
    EXPECT_EQ(pass.summarised(), !everyFrame) << where;
    if (!everyFrame) {
      // A summarised pass pulls no chunks, and it reads under a quarter of what the full walk
      // pulled.
      EXPECT_EQ(walked, 0) << where;
      EXPECT_LT(read, fullWalk / 4) << where;  // part-cells only
    }

    // Scrolls by a few columns and by odd frame counts, either way.
    for (int64_t to : {c.start + 40 * int64_t(c.screenMs) * rate / 1000 / c.plotWidth, c.start + 54321, c.start + 7}) {
      // Targets the pass cannot scroll to, or that lie past the data, are skipped.
      if (!pass.canScroll(model, g, to) || to >= frames) continue;
      pass.scrollTo(model, to, rec);
      full.run(plain, g, to, framesOf(data, c.channels, 65536, fullWalk).framesFrom(to));
      expectSamePass(model, pass, plain, full, where + " scrolled to " + std::to_string(to));
    }
    // The backward target is clamped at frame 0.
    const int64_t back = std::max<int64_t>(0, c.start - 12345);
    if (pass.canScroll(model, g, back)) {
      pass.scrollTo(model, back, rec);
      full.run(plain, g, back, framesOf(data, c.channels, 65536, fullWalk).framesFrom(back));
      expectSamePass(model, pass, plain, full, where + " scrolled back");
    }
  }
}
