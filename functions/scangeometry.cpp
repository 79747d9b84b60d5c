/*
 * Holds the pieces the whole-screen functions share. makeScanGeometry turns the model and a
 * function's DrawRect into the screen's sample range and pixel scales, and writes LastSample back
 * into the function. lastDataFrame keeps searches inside the recorded data. writeColumns fills the
 * output's value and y columns over a span of x, and FunctionPoints buffers the polyline, drawing
 * it in chunks. holdStep combines the two to draw a value held from one event to the next.
 */
#include "functions/scangeometry.h"

#include <algorithm>
#include <cmath>

#include "functions/channelfunctions.h"
#include "functions/chfunction.h"
#include "view/oscmodel.h"

int32_t roundEven(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode: ties to even
  // Clamped before the cast, since converting an out-of-range double to int32 is undefined.
  return int32_t(std::clamp<double>(r, INT32_MIN, INT32_MAX));
}

uint32_t lastDataFrame(const OscModel& model, uint32_t end) {
  int64_t last = -1;
  if (model.showingLive())
    last = model.liveFirst + model.liveCount - 1;
  else if (model.showingFile())
    last = int64_t(model.filelen) - 1;
  // Neither live nor file, or no frames yet, leaves end as it is; live data from frame 1000 with
  // 500 frames caps it at 1499.
  return last < 0 ? end : uint32_t(std::min<int64_t>(end, last));
}

ScanGeometry makeScanGeometry(TChFunction& f) {
  const OscModel& model = f.View->model;
  ScanGeometry g;
  g.freq = model.freq();
  g.firstSample = f.FirstSample;
  g.lastSample = uint32_t(f.FirstSample + std::llround((long double)model.ScreenLengthMS / 1000 * model.freq()));
  f.LastSample = g.lastSample;
  g.left = f.DrawRect.Left;
  g.right = f.DrawRect.Right;
  g.bottom = f.DrawRect.Bottom;
  const double bandWidth = g.right - g.left;
  if (model.freq() > 0 && model.ScreenLengthMS > 0) {
    // Microseconds per sample times pixels per microsecond: 100000 per second, a 1000 pixel band
    // and 20 ms give 10 x 0.05 = 0.5. A zero frequency or length leaves both scales 0, so every x
    // is left.
    g.pixelsPerSample = (1000000.0 / model.freq()) * (bandWidth / (model.ScreenLengthMS * 1000.0));
    g.pixelsPerTens = bandWidth / (model.ScreenLengthMS * 100.0);
  }
  g.H = f.OutChannel ? f.OutChannel->TraceHeight : 0;
  return g;
}

int32_t ScanGeometry::xOf(int64_t k) const {
  return left + roundEven(double(k - int64_t(firstSample)) * pixelsPerSample);
}

void writeColumns(TChannelRecord& out, int32_t plotLeft, int32_t fromX, int32_t toX, int32_t value, int32_t y) {
  if (fromX > toX) std::swap(fromX, toX);
  // Columns count from the plot's left, and the span is clipped to 0..kMaxPlotColumns - 1.
  const int32_t first = std::max(fromX - plotLeft, 0);
  const int32_t last = std::min(toX - plotLeft, kMaxPlotColumns - 1);
  const int16_t y16 = int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
  for (int32_t c = first; c <= last; ++c) {
    out.ColMax[size_t(c)] = value;
    out.ColY[size_t(c)] = y16;
  }
}

void FunctionPoints::begin(FunctionCanvas* canvas, TColor color) {
  points_.clear();
  canvas_ = canvas;
  color_ = color;
}

void FunctionPoints::add(int32_t x, int32_t y) {
  // A full buffer is drawn and restarts from its last point, so the next chunk joins it.
  if (int(points_.size()) >= kFunctionPoints) {
    const PolylinePoint last = points_.back();
    if (canvas_) canvas_->Polyline(points_.data(), int(points_.size()), color_);
    points_.clear();
    points_.push_back(last);
  }
  points_.push_back({x, y});
}

void FunctionPoints::Draw() {
  // A single point makes no line and is only cleared.
  if (canvas_ && points_.size() > 1) canvas_->Polyline(points_.data(), int(points_.size()), color_);
  points_.clear();
}

void holdStep(FunctionPoints& points, HeldSteps& steps, TChannelRecord& out, const ScanGeometry& g, int32_t x,
              int32_t y, int32_t stored) {
  if (!steps.started) {
    // The first step starts at the left edge, so the trace begins at the screen's edge.
    steps.previous = {g.left, y};
    points.add(g.left, y);
    steps.started = true;
  }
  // A vertical move to the new level at the previous event, then flat to this one.
  points.add(steps.previous.x, y);
  points.add(x, y);
  writeColumns(out, g.left, steps.previous.x, x, stored, y);
  steps.previous = {x, y};
}
