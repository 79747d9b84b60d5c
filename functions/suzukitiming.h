// Ignition advance in degrees (TChFunctionSUZUKITiming) from three kinds of
// channels: ignition (type 1 or 8), a reference sensor (type 7) whose edge
// comes once per cylinder, and a crankshaft sensor (type 6) that crosses
// its level once per degree. For each spark the crank crossings since the
// last reference edge are counted; the reference edge lies 110 crossings
// before top dead centre, so m crossings mean an advance of m - 110
// (drawn as a negative number, limited to half the scale).
//
//   reference edge          spark           TDC
//   |<------- m crossings ------>|<- advance ->|
//   |<------------- 110 crossings ------------>|
#pragma once
#include <vector>

#include "functions/chfunction.h"
#include "functions/scangeometry.h"

class TChFunctionSUZUKITiming : public TChFunction {
 public:
  explicit TChFunctionSUZUKITiming(ChannelFunctions& view);
  uint8_t referenceLevel = 200;  // also the crankshaft's level
  uint8_t ignitionLevel = 230;

  void BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas, uint32_t further) override;
  void DrawScreen() override;
  // The band is centred on 0 degrees.
  double scaleBottom() const override { return -OutUnits.HighValue / 2; }

  // The advance a crank count between reference and spark stands for; false
  // when the count says nothing (0, or 110 and more).
  static bool advanceOf(uint32_t crossings, double highValue, double& advance);

  std::vector<int32_t> referenceEvents;  // frames, rebuilt by every BeginDraw
  std::vector<int32_t> ignitionEvents;

 private:
  std::vector<int> ignition_;  // list positions, at most 16
  int reference_ = -1;
  int crankshaft_ = -1;
  FunctionPoints points_;
};
