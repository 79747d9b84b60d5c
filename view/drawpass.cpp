/*
 * Maps recorded or live frames onto the plot's pixel columns and turns each column's byte
 * extremes, or its averaged heights, into per-channel polyline points, column tables and frame
 * tables. A full pass (run) pulls frame chunks from a FrameChunkSource and walks them column by
 * column through widen and closeChannelColumn. It ends in finish, which hands polylines to
 * onPolyline and then calls whole-screen functions. canContinue and continueFrom extend a pass
 * forward by shifting the picture left, while canScroll and scrollTo rebuild a pass at a new start
 * and reuse the stored stats of columns whose frames are unchanged. For recordings, computeColumns
 * gathers column stats, from the min/max summary where it can, and drawFromStats or adoptColumns
 * turns them into the same points a full pass makes.
 */
#include "view/drawpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "recording/frameminmax.h"
#include "recording/rounding.h"
#include "recording/summary.h"
#include "view/oscmodel.h"



// Returns a source that yields the recording from frame onward, one display block per call. The
// offset from seekToFrame is used as a byte count to skip at the start of the first block only.
// Each call's count is whole frames of n bytes, and n is at least 1 so a model with no stored
// channels does not divide by zero. The lambda holds store by reference, so the model must outlive
// the source. A call returns false once a block has no bytes past the skip.
FrameChunkSource recordingFramesFrom(OscModel& model, int64_t frame) {
  SampleStore& store = model.store;
  const int64_t offset = model.seekToFrame(uint64_t(frame));
  const int n = std::max(1, model.storedChannelCount);
  bool first = true;
  return [&store, offset, n, first](const uint8_t*& frames, int64_t& count) mutable {
    const int64_t bytes = store.readNextDisplayBlock();
    const int64_t skip = first ? offset : 0;
    first = false;
    if (bytes <= skip) return false;
    frames = store.displayBuffer() + skip;
    count = (bytes - skip) / n;
    return count > 0;
  };
}

// Bundles what recording passes need: the frame count, a chunk source starting at any frame, and a
// random-access copier, both capturing model by reference. The min/max summary is offered only
// when it is complete and matches both the recording's length and the stored channel count;
// otherwise it is not set and canSummarise refuses it.
RecordingAccess recordingAccess(OscModel& model) {
  RecordingAccess rec;
  rec.frames = model.filelen;
  rec.framesFrom = [&model](int64_t frame) { return recordingFramesFrom(model, frame); };
  rec.readFrames = [&model](int64_t first, int64_t count, uint8_t* dest) {
    return model.store.copyFrames(uint64_t(first), count, dest);
  };
  const MinMaxSummary* summary = model.summary.get();
  if (summary && summary->complete() && summary->frames() == int64_t(model.filelen) &&
      summary->channels() == model.storedChannelCount)
    rec.summary = summary;
  return rec;
}

// Gives the plot width in columns: the window minus a margin of xofs on both sides and minus the
// info panel. It is capped so the plot fits the per-channel column tables and the frame tables
// from plotLeft, and it is never negative. Example: width 1000, xofs 10 and panel 100 give
// plotLeft 110 and 880 columns before the caps.
int32_t plotWidthFor(int32_t width, int32_t xofs, int32_t infoPanelWidth) {
  const int32_t plotLeft = xofs + infoPanelWidth;
  int32_t w = width - 2 * xofs - infoPanelWidth;
  w = std::min(w, kMaxPlotColumns - 1);
  w = std::min(w, kFrameTableColumns - 1 - plotLeft);
  return std::max(w, 0);
}

// Gives the column of frame k, counted from the pass origin. k frames at rate span k*1000/rate ms,
// which is scaled by plotWidth/screenLengthMS, offset by phase in the numerator's units, and
// rounded half-even. Example: rate 1000, 1000 ms, 500 columns and phase 0 put frame 3 at
// 1500000/1000000 = 1.5, which rounds to 2. The products go through __int128 so high rates and
// long screens do not overflow.
int64_t PassGeometry::columnOf(int64_t k) const {
  return plotLeft + divRoundHalfEven(__int128(k) * 1000 * plotWidth + phase, __int128(rate) * screenLengthMS);
}

// Gives the smallest frame k >= 0 whose column is at least x, that is, the frame that opens column
// x. The floating inverse only seeds the search. Stepping back 2 and then walking both ways
// against columnOf keeps the answer exact despite rounding. Any x at or left of columnOf(0) gives
// 0.
int64_t PassGeometry::firstFrameOfColumn(int64_t x) const {
  // columnOf is non-decreasing in k: estimate from the inverse, then settle.
  const long double perFrame = (long double)1000 * plotWidth / ((long double)rate * screenLengthMS);
  int64_t k = int64_t(((long double)(x - plotLeft) - 0.5L - (long double)phase / ((long double)rate * screenLengthMS)) /
                      perFrame);
  k = std::max<int64_t>(k - 2, 0);
  while (columnOf(k) < x) ++k;
  while (k > 0 && columnOf(k - 1) >= x) --k;
  return k;
}

// Returns screenLengthMS*rate/1000 plus one, which passes use as the last frame index, endK_. For
// example, 1000 ms at 1000 Hz gives 1001.
int64_t PassGeometry::lastFrame() const { return int64_t(screenLengthMS) * rate / 1000 + 1; }

// Gives the fractional frame count from plotLeft to pixel x, the inverse of columnOf without phase
// or rounding. It returns 0 when the plot has no width to divide by.
long double PassGeometry::framesTo(long double x) const {
  if (plotWidth <= 0) return 0;
  return (x - plotLeft) * (long double)rate * screenLengthMS / (1000.0L * plotWidth);
}

// Gives the phase that moves the column mapping by a fractional number of frames, in columnOf's
// numerator units. For example, half a frame with 500 columns gives llround(0.5*1000*500) =
// 250000.
int64_t PassGeometry::phaseOfShift(long double frames) const { return std::llround(frames * 1000 * plotWidth); }

// --- The frame tables ---

int64_t DrawPass::firstColumn() const {
  // columnOf(0) moves left by columnOffset_ as continuations shift the picture, and it is clamped
  // at plotLeft once frame 0 has scrolled off.
  return std::max<int64_t>(geometry_.plotLeft, geometry_.columnOf(0) - columnOffset_);
}

int64_t DrawPass::lastColumn() const {
  // The open column is the right end, but never past the plot's right edge or the frame table's
  // last index.
  return std::min<int64_t>({openColumn_, int64_t(geometry_.plotLeft) + geometry_.plotWidth, kFrameTableColumns - 1});
}

int64_t DrawPass::frameAtColumn(int64_t x) const {
  // Returns -1 when there is no pass or no drawn columns; any x outside the drawn range is clamped
  // to its nearest end.
  if (!hasPass_ || lastColumn() < firstColumn()) return -1;
  return FirstFrame[size_t(std::clamp(x, firstColumn(), lastColumn()))];
}

int64_t DrawPass::lastFrameAtColumn(int64_t x) const {
  if (!hasPass_ || lastColumn() < firstColumn()) return -1;
  return LastFrame[size_t(std::clamp(x, firstColumn(), lastColumn()))];
}

int64_t DrawPass::columnOfFrame(int64_t frame) const {
  if (!hasPass_ || lastColumn() < firstColumn()) return -1;
  // A frame outside the span the tables hold gives -1.
  if (frame < FirstFrame[size_t(firstColumn())] || frame > LastFrame[size_t(lastColumn())]) return -1;
  // After a scroll the left column still holds the frames of its whole old
  // column, some of them before the mapping's column of the plot's left.
  return std::clamp(geometry_.columnOf(frame - origin_) - columnOffset_, firstColumn(), lastColumn());
}

// --- The pass ---

void DrawPass::run(OscModel& model, const PassGeometry& geometry, int64_t startFrame,
                   const FrameChunkSource& source, int rebuildId) {
  // A full pass from startFrame resets every field of the last pass first, so a pass that returns
  // early leaves hasPass_ false and the frame tables at -1.
  ++passCount_;
  geometry_ = geometry;
  hasPass_ = false;
  anyFlush_ = false;
  origin_ = startFrame;
  screenStart_ = startFrame;
  columnOffset_ = 0;
  lastK_ = -1;
  // endK_ is the last frame index, relative to origin_, that walk may reach.
  endK_ = geometry.lastFrame();
  frameBytes_ = model.storedChannelCount;
  // rebuildId -1 draws all channels; any other id redraws only the channel with that Id, and
  // canScroll then refuses to build on the pass.
  allChannels_ = rebuildId == -1;
  layouts_.clear();
  // layouts_ snapshots each channel's drawing inputs so that canScroll can tell whether they
  // changed.
  for (size_t i = 0; i < model.Channels.size(); ++i) layouts_.push_back(layoutOf(model, i));
  // stats_ holds one ColumnStats per channel per plot column, indexed position*kMaxPlotColumns +
  // (column - plotLeft).
  stats_.assign(model.Channels.size() * kMaxPlotColumns, ColumnStats{});
  // Columns no frame of this pass reaches must not keep an earlier pass's.
  FirstFrame.fill(-1);
  LastFrame.fill(-1);
  // A live view whose rate rounds to 0 per channel (the slowest instrument
  // rates) has no columns to map frames to.
  if (geometry.plotWidth <= 0 || geometry.rate <= 0 || geometry.screenLengthMS <= 0) return;
  // The open column is where frame 0 falls; it is closed only when a frame of a later column
  // arrives.
  openColumn_ = geometry.columnOf(0);

  const uint8_t* frames = nullptr;
  int64_t count = 0;
  if (!source(frames, count) || count <= 0) return;
  startChannels(model, frames, rebuildId);
  // openColumn_ can lie off the frame table at a live screen's edges, and such a column records
  // nothing.
  if (openColumn_ >= 0 && openColumn_ < kFrameTableColumns) FirstFrame[openColumn_] = LastFrame[openColumn_] = startFrame;
  lastK_ = 0;
  hasPass_ = true;
  // The rest of the first chunk, then the following ones.
  const uint8_t* rest = frames + frameBytes_;
  int64_t restCount = count - 1;
  bool firstDone = false;
  walk(model,
       [&](const uint8_t*& f, int64_t& n) {
         if (!firstDone) {
           firstDone = true;
           f = rest;
           n = restCount;
           return true;
         }
         return source(f, n);
       },
       1);
  finish(model);
}

// Assigns each stored channel its byte within a frame, in list order: the channels stored,
// unstored, stored get byte indices 0, -1, 1. A channel is active when it is laid out and either
// every channel is drawn or its Id equals rebuildId. An active channel with no Func gets FuncState
// 0, so later tests of FuncState 1 and 2 only see channels that have a function.
void DrawPass::setUpChannels(OscModel& model, int rebuildId) {
  state_.assign(model.Channels.size(), ChannelState{});
  int byteIndex = 0;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    ChannelState& st = state_[i];
    st.byteIndex = ch.isStored() ? byteIndex++ : -1;
    st.active = model.isLaidOut(ch) && (rebuildId == -1 || ch.Id == rebuildId);
    if (st.active) ch.FuncState = ch.Func ? ch.FuncState : 0;
  }
}

// A channel's start of a pass: no points yet, its function told. False
// when the pass does not draw it or it has no bytes of its own to read.
bool DrawPass::beginChannel(OscModel& model, size_t i, int64_t firstColumn) {
  TChannelRecord& ch = *model.Channels[i].rec;
  ChannelState& st = state_[i];
  // Points[0] is not a polyline point: x holds the greatest y seen on screen and y the least.
  // Starting them at 0 and 10000 lets the first column replace both. Points 1..PointCount are the
  // polyline. Inactive channels get this reset too but keep their PointCount.
  ch.Points[0] = {0, 10000};
  if (!st.active) return false;
  ch.PointCount = 0;
  st.lastClosed = firstColumn;
  beginFunction(model, i, true);
  return st.byteIndex >= 0;
}

void DrawPass::startChannels(OscModel& model, const uint8_t* firstFrame, int rebuildId) {
  setUpChannels(model, rebuildId);
  const int32_t firstColumn = int32_t(openColumn_);
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    if (!beginChannel(model, i, firstColumn)) continue;
    TChannelRecord& ch = *model.Channels[i].rec;
    ChannelState& st = state_[i];
    // The first frame gives the channel's starting point at the open column and seeds its column
    // stats.
    const uint8_t r = firstFrame[st.byteIndex];
    if (ch.FuncState == 1) {
      firstPerSamplePoint(model, int(i), r);
      continue;
    }
    // Example: BaseY 200 and YLookup[r] 40 put the point at y 160.
    const int32_t y = model.BaseY[i] - ch.YLookup[r];
    ch.ColYHigh = ch.ColYLow = y;
    ch.ColRawMin = ch.ColRawMax = r;
    st.rawMin = st.rawMax = st.firstRaw = r;
    st.fresh = false;
    st.ySum = y;
    st.yCount = 1;
    addPoint(model, int(i), firstColumn, y);
  }
}

void DrawPass::walk(OscModel& model, const FrameChunkSource& source, int64_t firstK) {
  int64_t k = firstK;
  // nextChange is the first frame of the column after the open one. It is found in the unshifted
  // mapping, hence the + columnOffset_; frames before it widen the open column.
  int64_t nextChange = geometry_.firstFrameOfColumn(openColumn_ + columnOffset_ + 1);
  const uint8_t* frames = nullptr;
  int64_t count = 0;
  // k counts frames from origin_. The loop ends at endK_, on cancellation, or when the source runs
  // dry. A chunk that reports no frames is skipped and the source is asked again.
  while (k <= endK_ && !(cancel_ && *cancel_) && source(frames, count)) {
    if (count <= 0) continue;
    // Frames past endK_ in the last chunk are ignored.
    const int64_t chunkEnd = std::min(k + count, endK_ + 1);
    int64_t at = k;
    while (at < chunkEnd) {
      // A frame reaching nextChange closes the open column. With fewer frames than columns, the
      // new column can lie several to the right. The skipped columns take this frame as both first
      // and last, so no entry in between stays -1. Example: with the open column at 120 and the
      // frame landing in 123, column 120 is closed and 121..123 get the frame.
      if (at >= nextChange) {
        const int64_t column = geometry_.columnOf(at) - columnOffset_;
        closeColumn(model, openColumn_);
        for (int64_t x = openColumn_ + 1; x <= column; ++x)
          if (x >= 0 && x < kFrameTableColumns) FirstFrame[x] = LastFrame[x] = origin_ + at;
        openColumn_ = column;
        nextChange = geometry_.firstFrameOfColumn(openColumn_ + columnOffset_ + 1);
      }
      const int64_t runEnd = std::min(nextChange, chunkEnd);
      // frames points at the chunk's frame k, so frame at lies (at - k) frames in.
      widen(model, origin_ + at, frames + (at - k) * frameBytes_, runEnd - at);
      // The open column's last frame advances with every run, so the tables stay current even when
      // a pass stops mid-column.
      if (openColumn_ >= 0 && openColumn_ < kFrameTableColumns) LastFrame[openColumn_] = origin_ + runEnd - 1;
      at = runEnd;
    }
    // lastK_ lets continueFrom resume at the next frame.
    lastK_ = chunkEnd - 1;
    k = chunkEnd;
  }
}

// Widens each active channel's open-column stats by count frames. frameMinMax reduces every byte
// position at once into mins and maxs, which are seeded at 0xFF and 0 so that any byte narrows
// them; the 256-entry arrays bound frameBytes_. Channels with per-sample functions get the frames
// themselves instead. When fresh is set, the run's first byte becomes firstRaw.
void DrawPass::widen(OscModel& model, int64_t firstFrame, const uint8_t* frames, int64_t count) {
  if (count <= 0 || frameBytes_ <= 0) return;
  uint8_t mins[256], maxs[256];
  std::memset(mins, 0xFF, size_t(frameBytes_));
  std::memset(maxs, 0, size_t(frameBytes_));
  frameMinMax(frames, count, frameBytes_, mins, maxs);
  for (size_t i = 0; i < state_.size(); ++i) {
    ChannelState& st = state_[i];
    if (!st.active) continue;
    if (model.Channels[i].rec->FuncState == 1) {
      askPerSampleFunction(model, int(i), firstFrame, frames, count);
      continue;
    }
    if (st.byteIndex < 0) continue;
    if (st.fresh) {
      st.firstRaw = frames[st.byteIndex];
      st.fresh = false;
    }
    st.rawMin = std::min(st.rawMin, mins[st.byteIndex]);
    st.rawMax = std::max(st.rawMax, maxs[st.byteIndex]);
    TChannelRecord& ch = *model.Channels[i].rec;
    if (ch.TraceMode == 0) continue;
    // The averaging modes need the sum of the pixel heights themselves.
    int64_t heights = 0;
    const uint8_t* p = frames + st.byteIndex;
    for (int64_t f = 0; f < count; ++f, p += frameBytes_) heights += ch.YLookup[*p];
    // Each height is BaseY - YLookup, so the sum of the heights is BaseY*count minus the summed
    // lookups. Example: BaseY 200 and three frames looking up 10, 20 and 30 give 600 - 60 = 540.
    st.ySum += int64_t(model.BaseY[i]) * count - heights;
    st.yCount += count;
  }
}

// --- Channel functions ---

void DrawPass::beginFunction(OscModel& model, size_t position, bool restart) {
  const TChannelRecord& ch = *model.Channels[position].rec;
  // Only channels with a function, and only when a beginDraw hook is set, are told. The rectangle
  // is the channel's band, BandHeight above BaseY, across the plot. restart is false when
  // continueFrom resumes a pass.
  if (!ch.Func || !hooks.beginDraw) return;
  const int32_t base = model.BaseY[position];
  hooks.beginDraw(int(position),
                  TRect{geometry_.plotLeft, base - ch.BandHeight, geometry_.plotLeft + geometry_.plotWidth, base},
                  screenStart_, restart);
}

// A per-sample function gives the channel's first point instead of its
// first sample.
void DrawPass::firstPerSamplePoint(OscModel& model, int position, uint8_t raw) {
  if (!hooks.sample) return;
  // Mode 0 with time 0 marks the first frame; a result of 0 adds no point.
  const DrawPassHooks::SampleAnswer answer = hooks.sample(position, 0, raw, 0);
  if (answer.result != 0) addFunctionPoint(model, position, answer);
}

// A channel with a per-sample function gets its points from the function,
// frame by frame.
void DrawPass::askPerSampleFunction(OscModel& model, int position, int64_t firstFrame, const uint8_t* frames,
                                    int64_t count) {
  const int byteIndex = state_[size_t(position)].byteIndex;
  if (!hooks.sample || byteIndex < 0) return;
  // Time is in microseconds since the pass origin: at 1000 Hz each frame is 1000 µs, so frame
  // origin+5 is asked at 5000.
  const long double microsecondsPerFrame = 1e6L / geometry_.rate;
  const uint8_t* raw = frames + byteIndex;
  for (int64_t f = 0; f < count; ++f, raw += frameBytes_) {
    const long double time = (long double)(firstFrame + f - origin_) * microsecondsPerFrame;
    const DrawPassHooks::SampleAnswer answer = hooks.sample(position, 1, *raw, time);
    if (answer.result != 0) addFunctionPoint(model, position, answer);
  }
}

// The function's answer as a point in the open column; its value and y go
// into every column since the previous point.
void DrawPass::addFunctionPoint(OscModel& model, int position, const DrawPassHooks::SampleAnswer& answer) {
  TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  ChannelState& st = state_[size_t(position)];
  const int32_t x = int32_t(openColumn_);
  const int32_t y = model.BaseY[size_t(position)] - answer.height;
  // A step answer first repeats the previous y at this x, so the trace runs level and then jumps
  // instead of sloping.
  if (answer.step && ch.PointCount > 0) addPoint(model, position, x, ch.Points[size_t(ch.PointCount)].y);
  // A function may answer every frame with the same reading (a speed of 0
  // through a long pause): copies of the last point would only fill the
  // buffer.
  const PolylinePoint& last = ch.Points[size_t(ch.PointCount)];
  if (ch.PointCount == 0 || last.x != x || last.y != y) addPoint(model, position, x, y);
  // Columns from the one after the last closed up to the open one take this value. std::min keeps
  // at least the open column when lastClosed is already at or past it.
  for (int64_t c = std::min(st.lastClosed + 1, openColumn_); c <= openColumn_; ++c) {
    const int64_t rel = c - geometry_.plotLeft;
    if (rel < 0 || rel >= kMaxPlotColumns) continue;
    ch.ColY[size_t(rel)] = int16_t(y);
    ch.ColMax[size_t(rel)] = answer.value;
  }
  st.lastClosed = openColumn_;
  // Result 2 hands out the polyline so far. The last point stays as point 1 so the next segment
  // joins it, and anyFlush_ then stops canContinue and canScroll from building on this pass.
  if (answer.result == 2 && onPolyline && ch.PointCount > 1) {
    onPolyline(position, &ch.Points[1], ch.PointCount, ch.Color);
    ch.Points[1] = ch.Points[size_t(ch.PointCount)];
    ch.PointCount = 1;
    anyFlush_ = true;
  }
}

// The heights of a column from its extreme bytes: y is monotonic in the raw
// byte (either way round), so the extreme heights lie at the extreme bytes.
DrawPass::ColumnHeights DrawPass::heightsOf(const TChannelRecord& ch, const ChannelState& st, int32_t base) const {
  // Example: base 200, with YLookup 10 at rawMin and 50 at rawMax, gives yOfMin 190 and yOfMax
  // 150. maxIsLow is then false, yHigh is 190 and yLow is 150.
  const int32_t yOfMin = base - ch.YLookup[st.rawMin];
  const int32_t yOfMax = base - ch.YLookup[st.rawMax];
  const bool maxIsLow = yOfMax >= yOfMin;
  return {maxIsLow ? yOfMax : yOfMin, maxIsLow ? yOfMin : yOfMax, maxIsLow};
}

// The points a column adds by the trace mode: its extremes (mode 0), or its
// average height, mode 2 smoothing it with the previous point.
int DrawPass::columnPoints(const TChannelRecord& ch, const ChannelState& st, const ColumnHeights& h,
                           int32_t column, PolylinePoint out[2]) const {
  // Mode 0 gives yLow and then yHigh, or a single point when the column is flat.
  if (ch.TraceMode == 0) {
    out[0] = {column, h.yLow};
    out[1] = {column, h.yHigh};
    return h.yHigh != h.yLow ? 2 : 1;
  }
  // Example: ySum 300 over yCount 4 gives 75; in mode 2, with a previous point at 80, the mean
  // 77.5 rounds half-even to 78. yCount is floored at 1 so an empty column does not divide by
  // zero.
  int32_t y = int32_t(divRoundHalfEven(st.ySum, std::max<int64_t>(st.yCount, 1)));
  if (ch.TraceMode == 2 && ch.PointCount > 0) y = int32_t(divRoundHalfEven(int64_t(y) + ch.Points[ch.PointCount].y, 2));
  out[0] = {column, y};
  return 1;
}

// The values of columns from..column in the channel's tables.
void DrawPass::storeColumns(TChannelRecord& ch, const ChannelState& st, int32_t yHigh, int64_t from,
                            int64_t column) const {
  // Column values live in tables indexed from plotLeft, and columns off them are skipped. ColPoint
  // records how many polyline points existed when the column closed, which shiftPicture later
  // adjusts.
  for (int64_t c = from; c <= column; ++c) {
    const int64_t rel = c - geometry_.plotLeft;
    if (rel < 0 || rel >= kMaxPlotColumns) continue;
    ch.ColY[size_t(rel)] = int16_t(yHigh);
    ch.ColMax[size_t(rel)] = st.rawMax;
    ch.ColMin[size_t(rel)] = st.rawMin;
    ch.ColPoint[size_t(rel)] = ch.PointCount;
  }
}

void DrawPass::closeColumn(OscModel& model, int64_t column) {
  for (size_t i = 0; i < state_.size(); ++i) closeChannelColumn(model, i, column);
}

DrawPass::ColumnStats& DrawPass::statsAt(size_t position, int64_t column) {
  // Writes for columns off the tables go to this scratch value and are lost. It is reset on every
  // such call, so reading it gives default stats.
  static ColumnStats outside;  // columns off the tables (a live screen's edges)
  const int64_t rel = column - geometry_.plotLeft;
  if (rel < 0 || rel >= kMaxPlotColumns || position * kMaxPlotColumns >= stats_.size()) return outside = {};
  return stats_[position * kMaxPlotColumns + size_t(rel)];
}

void DrawPass::closeChannelColumn(OscModel& model, size_t i, int64_t column) {
  ChannelState& st = state_[i];
  if (!st.active || st.byteIndex < 0 || model.Channels[i].rec->FuncState == 1) return;
  // The column's stats are kept for scrollTo and drawFromStats before the running stats are
  // cleared below. When statsOnly_ is set by walkColumnStats, only this, lastClosed and the reset
  // happen: no points, tables or extremes.
  statsAt(i, column) = st;
  if (!statsOnly_) {
    TChannelRecord& ch = *model.Channels[i].rec;
    const ColumnHeights h = heightsOf(ch, st, model.BaseY[i]);
    ch.ColYHigh = h.yHigh;
    ch.ColYLow = h.yLow;
    ch.ColRawMin = st.rawMin;
    ch.ColRawMax = st.rawMax;

    // A whole-screen function draws the channel itself: its samples only
    // fill the tables (A+B reads them).
    if (ch.FuncState == 0) {
      PolylinePoint points[2];
      const int count = columnPoints(ch, st, h, int32_t(column), points);
      for (int p = 0; p < count; ++p) addPoint(model, int(i), points[p].x, points[p].y);
    }
    // Points[0] tracks the screen's extremes along with the raw bytes that reach them; RawAtMaxY
    // is whichever of rawMin or rawMax lies at yHigh.
    if (h.yHigh > ch.Points[0].x) {
      ch.Points[0].x = h.yHigh;
      ch.RawAtMaxY = h.maxIsLow ? st.rawMax : st.rawMin;
    }
    if (h.yLow < ch.Points[0].y) {
      ch.Points[0].y = h.yLow;
      ch.RawAtMinY = h.maxIsLow ? st.rawMin : st.rawMax;
    }
    // The closed column's values, and the same for the columns no frame fell
    // into since the last closed one.
    storeColumns(ch, st, h.yHigh, std::min(st.lastClosed + 1, column), column);
  }
  st.lastClosed = column;
  // Only the ColumnStats base of the channel state is cleared, which starts the next column empty
  // and leaves the rest of ChannelState in place.
  static_cast<ColumnStats&>(st) = ColumnStats{};
}

// The open column stays open for a scroll to continue, but its frames are on
// the screen: its values go into the tables and its points are drawn after
// the polyline, without joining the points a continuation extends. The
// trace then reaches the column of the last frame passed (the plot's right
// edge, on a full screen).
void DrawPass::drawOpenColumn(OscModel& model, int position) {
  // Returns without drawing when nothing was walked, when the column is already closed, or when
  // the stats hold a minimum above the maximum. The tail polyline starts at the last stored point
  // so it joins the trace. Its points are not added to Points, so a continuation that later closes
  // this column draws them afresh.
  if (size_t(position) >= state_.size()) return;
  ChannelState& st = state_[size_t(position)];
  TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  if (!st.active || st.byteIndex < 0 || ch.FuncState == 1 || st.rawMin > st.rawMax || lastK_ < 0) return;
  if (openColumn_ <= st.lastClosed) return;
  statsAt(size_t(position), openColumn_) = st;
  const ColumnHeights h = heightsOf(ch, st, model.BaseY[size_t(position)]);
  storeColumns(ch, st, h.yHigh, st.lastClosed + 1, openColumn_);
  if (ch.FuncState != 0 || !onPolyline || ch.PointCount < 1) return;
  PolylinePoint tail[3];
  tail[0] = ch.Points[size_t(ch.PointCount)];
  const int count = columnPoints(ch, st, h, int32_t(openColumn_), tail + 1);
  onPolyline(position, tail, 1 + count, ch.Color);
}

void DrawPass::addPoint(OscModel& model, int position, int32_t x, int32_t y) {
  TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  // Once the list holds more than kPolylineFlushAt points, they go to onPolyline and the last one
  // becomes point 1, so the next segment starts where the flushed one ended.
  if (ch.PointCount > kPolylineFlushAt) {
    if (onPolyline) onPolyline(position, &ch.Points[1], ch.PointCount, ch.Color);
    ch.Points[1] = ch.Points[size_t(ch.PointCount)];
    ch.PointCount = 1;
    anyFlush_ = true;
  }
  ++ch.PointCount;
  ch.Points[size_t(ch.PointCount)] = {x, y};
}

// The traces first, then the whole-screen functions in list order: they
// may read what the pass stored for any channel (A+B reads two).
void DrawPass::finish(OscModel& model) {
  bool anyWholeScreen = false;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    if (!model.isLaidOut(ch)) continue;
    anyWholeScreen |= ch.FuncState == 2;
    // FuncState 2 channels send no polyline. drawOpenColumn is called for every laid-out channel
    // and itself skips those it does not apply to.
    if (ch.FuncState != 2 && ch.PointCount > 1 && onPolyline) onPolyline(int(i), &ch.Points[1], ch.PointCount, ch.Color);
    drawOpenColumn(model, int(i));
  }
  if (!anyWholeScreen || !hooks.wholeScreen) return;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (model.isLaidOut(ch) && ch.FuncState == 2) hooks.wholeScreen(int(i));
  }
}

// --- Scrolling forward ---

int64_t DrawPass::shiftFor(int64_t newStartFrame) const {
  // Gives the columns the picture must move left for the screen to start at newStartFrame: the new
  // start's column distance from origin_, minus what earlier continuations already moved. Example:
  // 1000 Hz, 1000 ms and 500 columns, with 300 frames past origin, give 150; with columnOffset_ at
  // 100 the shift is 50.
  const int64_t total = divRoundHalfEven(__int128(newStartFrame - origin_) * 1000 * geometry_.plotWidth,
                                         __int128(geometry_.rate) * geometry_.screenLengthMS);
  return total - columnOffset_;
}

bool DrawPass::canContinue(const PassGeometry& geometry, int64_t newStartFrame) const {
  // Continuing needs an unflushed pass with the same geometry and more than 50 frames drawn, at
  // least 50 frames per column, and a forward move of fewer columns than the plot is wide.
  // Example: 10000 ms at 1000 Hz over 500 columns is 20 frames per column, so every move there
  // gets a full pass.
  if (!hasPass_ || anyFlush_ || !(geometry == geometry_) || framesDrawn() <= 50) return false;
  const int64_t framesPerPixel =
      divRoundHalfEven(__int128(geometry.screenLengthMS) * geometry.rate, __int128(1000) * geometry.plotWidth);
  if (framesPerPixel < 50 || newStartFrame < screenStart_) return false;
  const int64_t shift = shiftFor(newStartFrame);
  return shift >= 0 && shift < geometry_.plotWidth;
}

int64_t DrawPass::continueFrom(OscModel& model, int64_t newStartFrame, const FrameChunkSource& more) {
  // endK_ becomes the new screen's last frame counted from the unchanged origin_. walk resumes at
  // the frame after the last one drawn, closing the columns the move uncovers. Functions are told
  // with restart false. Returns the shift in columns.
  const int64_t shift = std::max<int64_t>(0, shiftFor(newStartFrame));
  ++passCount_;
  if (shift > 0) shiftPicture(model, shift);
  columnOffset_ += shift;
  screenStart_ = newStartFrame;
  endK_ = newStartFrame - origin_ + geometry_.lastFrame();
  for (size_t i = 0; i < state_.size(); ++i)
    if (state_[i].active) beginFunction(model, i, false);
  walk(model, more, lastK_ + 1);
  finish(model);
  return shift;
}

void DrawPass::shiftPicture(OscModel& model, int64_t shift) {
  // Frame table entries from plotLeft to the open column move left by shift, and the vacated
  // right-hand ones become -1. Example: with plotLeft 110, the open column at 600 and shift 50,
  // columns 160..600 move to 110..550 and 551..600 are cleared.
  const int64_t left = geometry_.plotLeft;
  const int64_t right = std::min<int64_t>(openColumn_, kFrameTableColumns - 1);
  for (int64_t x = left; x + shift <= right; ++x) {
    FirstFrame[x] = FirstFrame[x + shift];
    LastFrame[x] = LastFrame[x + shift];
  }
  for (int64_t x = std::max(left, right - shift + 1); x <= right; ++x) FirstFrame[x] = LastFrame[x] = -1;
  openColumn_ -= shift;
  for (size_t i = 0; i < state_.size(); ++i) {
    ChannelState& st = state_[i];
    if (!st.active) continue;
    TChannelRecord& ch = *model.Channels[i].rec;
    // Points that leave the plot go; the rest move left.
    int dropped = 0;
    while (dropped < ch.PointCount && ch.Points[size_t(dropped + 1)].x - shift < left) ++dropped;
    for (int p = 1; p + dropped <= ch.PointCount; ++p) {
      ch.Points[size_t(p)] = ch.Points[size_t(p + dropped)];
      ch.Points[size_t(p)].x -= int32_t(shift);
    }
    ch.PointCount -= dropped;
    // Column tables keep only the closed columns still on the plot, lastClosed - plotLeft - shift
    // + 1 of them, moved down by shift. For example, lastClosed 600, plotLeft 110 and shift 50
    // keep 441 columns, taken from index 50 onward.
    const int64_t kept = std::max<int64_t>(0, st.lastClosed - left - shift + 1);
    for (int64_t c = 0; c < kept; ++c) {
      const size_t to = size_t(c), from = size_t(c + shift);
      ch.ColY[to] = ch.ColY[from];
      ch.ColMax[to] = ch.ColMax[from];
      ch.ColMin[to] = ch.ColMin[from];
      ch.ColPoint[to] = std::max(0, ch.ColPoint[from] - dropped);
    }
    st.lastClosed -= shift;
    // The screen's extremes now come from the columns still shown.
    ch.Points[0] = {0, 10000};
    // Each kept column's ColMin and ColMax give its heights the same way heightsOf does.
    for (int64_t c = 0; c < kept; ++c) {
      const uint8_t rawMin = uint8_t(ch.ColMin[size_t(c)]), rawMax = uint8_t(ch.ColMax[size_t(c)]);
      const int32_t yOfMin = model.BaseY[i] - ch.YLookup[rawMin];
      const int32_t yOfMax = model.BaseY[i] - ch.YLookup[rawMax];
      const bool maxIsLow = yOfMax >= yOfMin;
      const int32_t yHigh = maxIsLow ? yOfMax : yOfMin, yLow = maxIsLow ? yOfMin : yOfMax;
      if (yHigh > ch.Points[0].x) {
        ch.Points[0].x = yHigh;
        ch.RawAtMaxY = maxIsLow ? rawMax : rawMin;
      }
      if (yLow < ch.Points[0].y) {
        ch.Points[0].y = yLow;
        ch.RawAtMinY = maxIsLow ? rawMin : rawMax;
      }
    }
  }
}

// --- Scrolling either way ---

DrawPass::ChannelLayout DrawPass::layoutOf(const OscModel& model, size_t position) {
  const TChannelRecord& ch = *model.Channels[position].rec;
  // FuncState counts only when the channel has a Func, matching setUpChannels.
  return {model.BaseY[position], ch.TraceHeight, ch.Inverted, ch.TraceMode, ch.Func ? ch.FuncState : 0};
}

bool DrawPass::canScroll(const OscModel& model, const PassGeometry& geometry, int64_t newStartFrame) const {
  // Scrolling rebuilds from stored column stats, so the pass must cover all channels and be
  // neither flushed nor continued. It must also have the same geometry, channel count, frame bytes
  // and per-channel drawing inputs. Per-sample functions, which close no column stats, and passes
  // below 50 frames per column are refused. The new start must lie less than a screen's frames
  // away.
  if (!hasPass_ || !allChannels_ || anyFlush_ || columnOffset_ != 0 || !(geometry == geometry_) ||
      model.Channels.size() != layouts_.size() || model.storedChannelCount != frameBytes_)
    return false;
  for (size_t i = 0; i < layouts_.size(); ++i)
    if (!(layoutOf(model, i) == layouts_[i]) || layouts_[i].funcState == 1) return false;
  const int64_t framesPerPixel =
      divRoundHalfEven(__int128(geometry.screenLengthMS) * geometry.rate, __int128(1000) * geometry.plotWidth);
  if (framesPerPixel < 50) return false;
  return std::abs(newStartFrame - screenStart_) < geometry_.lastFrame();
}

int64_t DrawPass::scrollTo(OscModel& model, int64_t newStartFrame, const RecordingAccess& rec) {
  // The last pass's columns, to take from.
  const auto oldFirst = FirstFrame, oldLast = LastFrame;
  const std::vector<ColumnStats> oldStats = stats_;
  const int64_t oldOrigin = origin_, oldFirstColumn = firstColumn(), oldLastColumn = lastColumn();
  // Maps a new column x to the old column holding exactly the same frames, or gives -1. The
  // candidate is where x's first frame fell in the old mapping, and it counts only if it lay in
  // the old drawn range with the same first and last frames. It reads the new tables, so it is
  // only called after layOutColumns.
  const auto oldColumnOf = [&](int64_t x) {
    const int64_t old = geometry_.columnOf(FirstFrame[size_t(x)] - oldOrigin);
    const bool same = old >= oldFirstColumn && old <= oldLastColumn && oldFirst[size_t(old)] == FirstFrame[size_t(x)] &&
                      oldLast[size_t(old)] == LastFrame[size_t(x)];
    return same ? old : -1;
  };

  ++passCount_;
  anyFlush_ = false;
  useSummary_ = canSummarise(model, geometry_, rec);
  columnsLaidOut_ = layOutColumns(newStartFrame, rec.frames);
  // When the new start has no frames, or the geometry has no columns, nothing is drawn and 0 is
  // returned.
  if (!columnsLaidOut_) return 0;
  // A column holding exactly the frames of an old column has its extremes
  // and sums; runs of the others are read.
  const int64_t firstX = geometry_.columnOf(0), lastX = openColumn_;
  int64_t reused = 0;
  // Each matched column copies its old stats. Each maximal run of unmatched columns is filled in
  // one call, so a walk or summary read covers contiguous frames.
  for (int64_t x = firstX; x <= lastX;) {
    if (const int64_t old = oldColumnOf(x); old >= 0) {
      for (size_t i = 0; i < state_.size(); ++i)
        if (state_[i].active && state_[i].byteIndex >= 0)
          statsAt(i, x) = oldStats[i * kMaxPlotColumns + size_t(old - geometry_.plotLeft)];
      ++reused;
      ++x;
      continue;
    }
    int64_t end = x;
    while (end < lastX && oldColumnOf(end + 1) < 0) ++end;
    fillColumns(model, x, end, rec);
    x = end + 1;
  }
  drawFromStats(model, rec);
  return reused;
}

void DrawPass::runRecording(OscModel& model, const PassGeometry& geometry, int64_t startFrame,
                            const RecordingAccess& rec, int rebuildId) {
  // A single-channel rebuild, or a case the summary cannot serve, goes through the frame-by-frame
  // run. Otherwise the column stats come through computeColumns, with the summary chosen, and are
  // then drawn.
  if (rebuildId != -1 || !canSummarise(model, geometry, rec)) {
    useSummary_ = false;
    run(model, geometry, startFrame, rec.framesFrom(startFrame), rebuildId);
    return;
  }
  ++passCount_;
  computeColumns(model, geometry, startFrame, rec, nullptr);
  if (columnsLaidOut_) drawFromStats(model, rec);
}

bool DrawPass::computeColumns(OscModel& model, const PassGeometry& geometry, int64_t startFrame,
                              const RecordingAccess& rec, const std::atomic<bool>* cancel) {
  // Gathers only frame tables and column stats, adding no points, so it can fill a separate
  // DrawPass whose results adoptColumns then draws. cancel_ is set only around fillColumns, which
  // checks it per chunk or per column. Returns false when cancelled and true otherwise, including
  // when there is nothing to lay out.
  geometry_ = geometry;
  anyFlush_ = false;
  useSummary_ = canSummarise(model, geometry, rec);
  frameBytes_ = model.storedChannelCount;
  allChannels_ = true;
  layouts_.clear();
  for (size_t i = 0; i < model.Channels.size(); ++i) layouts_.push_back(layoutOf(model, i));
  stats_.assign(model.Channels.size() * kMaxPlotColumns, ColumnStats{});
  setUpChannels(model, -1);
  columnsLaidOut_ = layOutColumns(startFrame, rec.frames);
  if (!columnsLaidOut_) return !(cancel && *cancel);
  cancel_ = cancel;
  fillColumns(model, geometry_.columnOf(0), openColumn_, rec);
  cancel_ = nullptr;
  return !(cancel && *cancel);
}

void DrawPass::adoptColumns(OscModel& model, const DrawPass& computed, const RecordingAccess& rec) {
  // Takes the tables, stats and layout a computeColumns pass produced and draws them here,
  // rebuilding the channel state against this model. endK_ and lastK_ both become the computed
  // last frame because every frame was already accounted for.
  ++passCount_;
  geometry_ = computed.geometry_;
  anyFlush_ = false;
  useSummary_ = computed.useSummary_;
  frameBytes_ = computed.frameBytes_;
  allChannels_ = true;
  layouts_ = computed.layouts_;
  stats_ = computed.stats_;
  origin_ = computed.origin_;
  screenStart_ = computed.screenStart_;
  columnOffset_ = 0;
  endK_ = lastK_ = computed.endK_;
  openColumn_ = computed.openColumn_;
  FirstFrame = computed.FirstFrame;
  LastFrame = computed.LastFrame;
  setUpChannels(model, -1);
  hasPass_ = false;
  columnsLaidOut_ = computed.columnsLaidOut_;
  if (columnsLaidOut_) drawFromStats(model, rec);
}

// The columns of a full pass from startFrame, frames per column >= 1: their
// frame tables, the open (last) column, the last frame.
bool DrawPass::layOutColumns(int64_t startFrame, int64_t dataFrames) {
  // origin_ and the screen start coincide and no offset applies, so columns follow columnOf
  // directly.
  origin_ = screenStart_ = startFrame;
  columnOffset_ = 0;
  // The pass ends at the screen's last frame or the recording's, whichever comes first. Example:
  // 10000 frames from start 9500, with lastFrame 1001, stop at index 499.
  endK_ = std::min(geometry_.lastFrame(), dataFrames - 1 - startFrame);
  lastK_ = endK_;
  FirstFrame.fill(-1);
  LastFrame.fill(-1);
  hasPass_ = false;
  if (endK_ < 0 || geometry_.plotWidth <= 0 || geometry_.rate <= 0 || geometry_.screenLengthMS <= 0) return false;
  const int64_t firstX = geometry_.columnOf(0), lastX = geometry_.columnOf(endK_);
  // Each column from frame 0's to endK_'s gets the consecutive frames that map to it. The first
  // column starts at 0, the last ends at endK_, and the rest meet at firstFrameOfColumn
  // boundaries.
  for (int64_t x = firstX; x <= lastX; ++x) {
    FirstFrame[size_t(x)] = origin_ + (x == firstX ? 0 : geometry_.firstFrameOfColumn(x));
    LastFrame[size_t(x)] = origin_ + (x == lastX ? endK_ : geometry_.firstFrameOfColumn(x + 1) - 1);
  }
  // The last column stays open, as in a full pass, so finish draws it through drawOpenColumn.
  openColumn_ = lastX;
  return true;
}

void DrawPass::fillColumns(OscModel& model, int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec) {
  if (useSummary_)
    summariseColumnStats(fromColumn, toColumn, rec);
  else
    walkColumnStats(model, fromColumn, toColumn, rec);
}

// The extremes and sums of columns fromColumn..toColumn, from their frames.
void DrawPass::walkColumnStats(OscModel& model, int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec) {
  // Runs walk over just these columns' frames with statsOnly_ set, so closed columns record stats
  // without adding points. The pass-wide endK_, lastK_ and openColumn_ are saved and restored
  // afterwards. The final column is closed explicitly because walk leaves its last column open.
  const int64_t endK = endK_, openColumn = openColumn_;
  const int64_t firstK = FirstFrame[size_t(fromColumn)] - origin_;
  endK_ = LastFrame[size_t(toColumn)] - origin_;
  for (ChannelState& st : state_) static_cast<ColumnStats&>(st) = ColumnStats{};
  statsOnly_ = true;
  openColumn_ = fromColumn;
  walk(model, rec.framesFrom(origin_ + firstK), firstK);
  closeColumn(model, openColumn_);
  statsOnly_ = false;
  endK_ = lastK_ = endK;
  openColumn_ = openColumn;
}

// The extremes of columns fromColumn..toColumn from the cells they span.
// A column's ends usually cut a cell; the frames of such a part-cell are
// read only when the whole cell holds a byte beyond the extremes found so
// far: otherwise its part cannot either, and leaving it out is exact.
void DrawPass::summariseColumnStats(int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec) {
  const MinMaxSummary& summary = *rec.summary;
  constexpr int64_t cellFrames = MinMaxSummary::kCellFrames;
  for (int64_t x = fromColumn; x <= toColumn && !(cancel_ && *cancel_); ++x) {
    const int64_t first = FirstFrame[size_t(x)], end = LastFrame[size_t(x)] + 1;
    for (ChannelState& st : state_) static_cast<ColumnStats&>(st) = ColumnStats{};
    // wholeFirst rounds first up to a cell boundary and wholeEnd rounds end down. Were cells 100
    // frames, a column of frames 250..729 would take cells 3..6 (frames 300..699) from the
    // summary, leaving parts 250..299 of cell 2 and 700..729 of cell 7.
    const int64_t wholeFirst = (first + cellFrames - 1) / cellFrames, wholeEnd = end / cellFrames;
    // A column that spans no whole cell reads its frames outright.
    if (wholeEnd <= wholeFirst) {
      widenByFrames(first, end, rec);
    } else {
      for (ChannelState& st : state_)
        if (st.active && st.byteIndex >= 0) summary.widen(st.byteIndex, wholeFirst, wholeEnd, st.rawMin, st.rawMax);
      // The whole cells go first, so the part-cell tests compare against the widest extremes
      // already known.
      widenByPartCell(first, wholeFirst * cellFrames, wholeFirst - 1, rec);
      widenByPartCell(wholeEnd * cellFrames, end, wholeEnd, rec);
    }
    for (size_t i = 0; i < state_.size(); ++i)
      if (state_[i].active && state_[i].byteIndex >= 0) statsAt(i, x) = state_[i];
  }
}

void DrawPass::widenByPartCell(int64_t first, int64_t end, int64_t cell, const RecordingAccess& rec) {
  // A single channel whose cell reaches beyond its current extremes is enough to read the part's
  // frames, and that one read widens every channel; if none does, the part is skipped.
  if (first >= end) return;
  for (const ChannelState& st : state_) {
    if (!st.active || st.byteIndex < 0) continue;
    if (rec.summary->cellMin(st.byteIndex, cell) < st.rawMin || rec.summary->cellMax(st.byteIndex, cell) > st.rawMax) {
      widenByFrames(first, end, rec);
      return;
    }
  }
}

void DrawPass::widenByFrames(int64_t first, int64_t end, const RecordingAccess& rec) {
  // edgeFrames_ is a buffer reused across calls. Only the count that readFrames returns is
  // scanned.
  edgeFrames_.resize(size_t((end - first) * frameBytes_));
  const int64_t count = rec.readFrames(first, end - first, edgeFrames_.data());
  uint8_t mins[256], maxs[256];
  std::memset(mins, 0xFF, size_t(frameBytes_));
  std::memset(maxs, 0, size_t(frameBytes_));
  frameMinMax(edgeFrames_.data(), count, frameBytes_, mins, maxs);
  for (ChannelState& st : state_) {
    if (!st.active || st.byteIndex < 0) continue;
    st.rawMin = std::min(st.rawMin, mins[st.byteIndex]);
    st.rawMax = std::max(st.rawMax, maxs[st.byteIndex]);
  }
}

// Points and tables of every column from the columns' extremes and sums, in
// the order a full pass makes them; the first point is the first frame's.
void DrawPass::drawFromStats(OscModel& model, const RecordingAccess& rec) {
  // Each channel's first point comes from frame origin_ itself, as in startChannels. Every column
  // before the open one is then closed from its stored stats, which adds points and fills tables.
  // The open column's stats are loaded into the channel state for finish to draw.
  const int64_t firstX = geometry_.columnOf(0);
  std::vector<uint8_t> firstFrame(size_t(std::max(frameBytes_, 1)), 0);
  rec.readFrames(origin_, 1, firstFrame.data());
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    if (!beginChannel(model, i, firstX)) continue;
    TChannelRecord& ch = *model.Channels[i].rec;
    ChannelState& st = state_[i];
    const uint8_t r = firstFrame[size_t(st.byteIndex)];
    const int32_t y = model.BaseY[i] - ch.YLookup[r];
    ch.ColYHigh = ch.ColYLow = y;
    ch.ColRawMin = ch.ColRawMax = r;
    addPoint(model, int(i), int32_t(firstX), y);
    for (int64_t x = firstX; x < openColumn_; ++x) {
      static_cast<ColumnStats&>(st) = statsAt(i, x);
      closeChannelColumn(model, i, x);
    }
    static_cast<ColumnStats&>(st) = statsAt(i, openColumn_);
  }
  hasPass_ = true;
  finish(model);
}

bool DrawPass::canSummarise(const OscModel& model, const PassGeometry& geometry, const RecordingAccess& rec) const {
  // The summary is used only when it and a frame reader exist, the store's spike filter is empty,
  // and each column spans at least kSummaryColumnFrames frames. Channels with per-sample
  // functions, or stored channels in an averaging trace mode, need more than per-cell extremes, so
  // either one refuses the summary.
  if (!rec.summary || !rec.readFrames || !model.store.spikeFilter().empty() || geometry.plotWidth <= 0) return false;
  // Example: 10000 ms at 1000 Hz over 500 columns compares 10,000,000 with 500,000 times
  // kSummaryColumnFrames.
  if (__int128(geometry.screenLengthMS) * geometry.rate < __int128(1000) * geometry.plotWidth * kSummaryColumnFrames)
    return false;
  for (const ChannelLine& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    if (!model.isLaidOut(ch)) continue;
    if (ch.Func && ch.FuncState == 1) return false;
    if (ch.isStored() && ch.TraceMode != 0) return false;
  }
  return true;
}
