// What the whole-screen functions share: where a sample of the screen lies
// on the plot, the points they collect, and how they fill their output's
// value and y columns.
#pragma once
#include <cstdint>
#include <vector>

#include "recording/channels.h"

class FunctionCanvas;
class OscModel;
class TChFunction;

// The screen a function's pass shows: FirstSample..LastSample over the
// band DrawRect (left and right the plot's limits, bottom the base line).
struct ScanGeometry {
  uint32_t firstSample = 0;
  uint32_t lastSample = 0;       // FirstSample + round(ScreenLengthMS / 1000 x freq)
  double pixelsPerSample = 0;
  double pixelsPerTens = 0;  // pixels per 10 us
  int32_t left = 0, right = 0, bottom = 0;
  int32_t H = 0;                  // the output's trace height
  int32_t freq = 0;

  // x of sample index k: left + round((k - FirstSample) x pixels per sample).
  int32_t xOf(int64_t k) const;
};
// Also sets the function's LastSample.
ScanGeometry makeScanGeometry(TChFunction& function);

// The last frame that holds samples, for the searches to stop at: the last
// screen of a recording reaches one frame past its end, and that frame
// reads 0, which would cross every level.
uint32_t lastDataFrame(const OscModel& model, uint32_t end);

// round(v), ties to the even neighbour, as the formulas round.
int32_t roundEven(double v);

// Writes value and y into the output's columns fromX..toX (view x, either
// order), as far as the columns reach.
void writeColumns(TChannelRecord& out, int32_t plotLeft, int32_t fromX, int32_t toX, int32_t value, int32_t y);

// The polyline a whole-screen function collects, drawn in one colour on the
// pass's canvas (none: only counted). It holds at most kFunctionPoints
// points: a full buffer is drawn and starts again from its last point, so
// the line stays whole.
constexpr int kFunctionPoints = 2000;
class FunctionPoints {
 public:
  FunctionPoints() { points_.reserve(kFunctionPoints); }
  void begin(FunctionCanvas* canvas, TColor color);
  void add(int32_t x, int32_t y);
  bool Empty() const { return points_.empty(); }
  const PolylinePoint& last() const { return points_.back(); }
  // Draws what is left and clears.
  void Draw();

 private:
  std::vector<PolylinePoint> points_;
  FunctionCanvas* canvas_ = nullptr;
  TColor color_ = 0;
};

// A value that holds from one event to the next (an injector pulse's
// width, a spark's advance): the trace steps to the new level at the
// previous event and runs to this one; the columns in between take it.
struct HeldSteps {
  bool started = false;
  PolylinePoint previous;
};
void holdStep(FunctionPoints& points, HeldSteps& steps, TChannelRecord& out, const ScanGeometry& g, int32_t x,
              int32_t y, int32_t stored);
