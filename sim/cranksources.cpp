#include "sim/cranksources.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Tooth wheel: the flux through the sensor is a sum of a narrow bump per
// tooth (wide enough that neighbours merge into a sine) and a broad one that
// only shows where teeth are missing. The coil's voltage is speed x dFlux/dAngle.
constexpr int kTeeth = 60;
constexpr int kMissingTeeth = 2;
constexpr double kToothPitchDeg = 360.0 / kTeeth;
constexpr double kNarrowSigmaDeg = 2.0;
constexpr double kBroadSigmaDeg = 5.0;
constexpr double kBroadWeight = 2.0;
constexpr double kVoltsPerRpm = 2.6 / 800;  // peak of the tooth sine

constexpr double kSquareLowVolts = 0.1;
constexpr double kSquareHighVolts = 5.0;

double bumpSlope(double xDeg, double sigmaDeg) {
  return -xDeg / (sigmaDeg * sigmaDeg) * std::exp(-xDeg * xDeg / (2 * sigmaDeg * sigmaDeg));
}

// dFlux/dAngle at wheel angle wheelDeg (tooth 0 at 0, the gap just before it).
double fluxSlope(double wheelDeg) {
  const int nearest = int(std::floor(wheelDeg / kToothPitchDeg + 0.5));
  double slope = 0;
  for (int j = nearest - 4; j <= nearest + 4; ++j) {
    const int tooth = ((j % kTeeth) + kTeeth) % kTeeth;
    if (tooth >= kTeeth - kMissingTeeth) continue;
    const double x = wheelDeg - j * kToothPitchDeg;
    slope += bumpSlope(x, kNarrowSigmaDeg) + kBroadWeight * bumpSlope(x, kBroadSigmaDeg);
  }
  return slope;
}

class ToothWheel : public SignalSource {
 public:
  ToothWheel(const EnginePlan& plan, int gapToTdcTeeth)
      : plan_(plan), crank_(plan.timeline), offsetDeg_(gapToTdcTeeth * kToothPitchDeg) {
    // Scale so that a regular tooth's sine peaks at 1.
    double peak = 0;
    for (double a = 20 * kToothPitchDeg; a < 30 * kToothPitchDeg; a += 0.05) peak = std::max(peak, fluxSlope(a));
    scale_ = 1 / peak;
  }

  double volts(int64_t frame) override {
    const double t = plan_.secondsOf(frame);
    const double wheelDeg = std::fmod(crank_.crankDegAt(t) + offsetDeg_, 360.0);
    const double rpm = crank_.degPerSecondAt(t) / 6;
    return kVoltsPerRpm * rpm * scale_ * fluxSlope(wheelDeg < 0 ? wheelDeg + 360 : wheelDeg);
  }

 private:
  const EnginePlan& plan_;
  EngineTimeline::Cursor crank_;
  double offsetDeg_;
  double scale_ = 1;
};

class FinePitch : public SignalSource {
 public:
  FinePitch(const EnginePlan& plan, int periodsPerRev)
      : plan_(plan), crank_(plan.timeline), halfPeriodDeg_(180.0 / periodsPerRev) {}

  double volts(int64_t frame) override {
    const double deg = crank_.crankDegAt(plan_.secondsOf(frame));
    // Edges half a step off the whole-degree grid, so that no edge coincides
    // with a TDC or with an event timed in whole degrees.
    const int64_t step = int64_t(std::floor(deg / halfPeriodDeg_ - 0.5));
    return (step % 2 == 0) ? kSquareHighVolts : kSquareLowVolts;
  }

 private:
  const EnginePlan& plan_;
  EngineTimeline::Cursor crank_;
  double halfPeriodDeg_;
};

}  // namespace

std::unique_ptr<SignalSource> toothWheelCrank(const EnginePlan& plan, int gapToTdcTeeth) {
  return std::make_unique<ToothWheel>(plan, gapToTdcTeeth);
}

std::unique_ptr<SignalSource> finePitchCrank(const EnginePlan& plan, int periodsPerRev) {
  return std::make_unique<FinePitch>(plan, periodsPerRev);
}

std::vector<AngleWindowFrames> planAngleWindows(const EnginePlan& plan, const std::vector<AngleWindow>& perSpan,
                                                double spanDeg) {
  std::vector<AngleWindowFrames> out;
  const double lastDeg = 720.0 * double(plan.timeline.cycles().size());
  for (double base = 0; base < lastDeg; base += spanDeg) {
    for (const AngleWindow& w : perSpan) {
      const int64_t start = frameAtOrAfter(plan.timeline.timeAtCrankDeg(base + w.startDeg), plan.frameRate);
      const int64_t end = frameAtOrAfter(plan.timeline.timeAtCrankDeg(base + w.endDeg), plan.frameRate);
      out.push_back({{start, end}, w.cylinder, base + w.startDeg});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const AngleWindowFrames& a, const AngleWindowFrames& b) { return a.frames.startFrame < b.frames.startFrame; });
  return out;
}

std::unique_ptr<SignalSource> hallWindows(const std::vector<AngleWindowFrames>& windows, double idleVolts,
                                          double activeVolts) {
  std::vector<FrameWindow> frames;
  for (const auto& w : windows) frames.push_back(w.frames);
  return std::make_unique<WindowTrain>(std::move(frames), idleVolts, activeVolts);
}

}  // namespace sim
