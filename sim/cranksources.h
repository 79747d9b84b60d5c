// Position sensors driven by the crank angle: the inductive tooth wheel, the
// fine-pitch (one edge per crank degree) sensor, and Hall windows for the
// camshaft and reference signals.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/windowtrain.h"

namespace sim {

// Inductive sensor over a 60-2 wheel: a sine per tooth whose amplitude grows
// with speed, and a larger, slower swing where the two teeth are missing.
// Cylinder 1's TDC comes gapToTdcTeeth teeth after the gap.
std::unique_ptr<SignalSource> toothWheelCrank(const EnginePlan& plan, int gapToTdcTeeth);

// Optical or Hall sensor with `periodsPerRev` slots: a 0/5 V square wave
// whose edges fall half way between whole crank degrees (for 180 periods:
// one edge per degree, at x.5 degrees from every TDC).
std::unique_ptr<SignalSource> finePitchCrank(const EnginePlan& plan, int periodsPerRev);

// Windows given in crank degrees within a repeating span (720 for the
// camshaft), turned into frames over the whole timeline.
struct AngleWindow {
  double startDeg;
  double endDeg;
  int cylinder;  // whose window this is (0 when it belongs to none)
};
struct AngleWindowFrames {
  FrameWindow frames;
  int cylinder;
  double startDeg;  // absolute crank degrees of the window's start
};
std::vector<AngleWindowFrames> planAngleWindows(const EnginePlan& plan, const std::vector<AngleWindow>& perSpan,
                                                double spanDeg);

// A Hall sensor (open collector with pull-up) that is active (at
// activeVolts) inside the windows.
std::unique_ptr<SignalSource> hallWindows(const std::vector<AngleWindowFrames>& windows, double idleVolts,
                                          double activeVolts);

}  // namespace sim
