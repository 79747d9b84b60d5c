#include "sim/pressure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kCompressionRatio = 9.5;
constexpr double kRodToCrank = 3.5;  // connecting rod length / crank radius
constexpr double kPolytropic = 1.32;
constexpr double kLossShare = 0.06;   // lost by the end of expansion
constexpr double kLossWidthDeg = 10;  // most of it near TDC, where it is hottest
constexpr double kExhaustBar = 1.05;
constexpr double kExhaustOpensDeg = 130;  // after TDC
constexpr double kOverlapDeg = 30;        // valves both open around the gas-exchange TDC
constexpr double kVoltsAtZero = 0.25;
constexpr double kVoltsPerBar = 0.12;

double radians(double deg) { return deg * std::numbers::pi / 180; }

// Cylinder volume over the swept volume (slider-crank).
double volumeShare(double phiDeg) {
  const double s = std::sin(radians(phiDeg));
  const double piston = 1 + kRodToCrank - std::cos(radians(phiDeg)) - std::sqrt(kRodToCrank * kRodToCrank - s * s);
  return 1 / (kCompressionRatio - 1) + 0.5 * piston;
}

double smoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

double closedCylinderBar(double phiDeg, double manifoldBar) {
  const double bottom = volumeShare(180);
  const double loss = 1 - kLossShare / (1 + std::exp(-phiDeg / kLossWidthDeg));
  return manifoldBar * std::pow(bottom / volumeShare(phiDeg), kPolytropic) * loss;
}

class CylinderPressure : public SignalSource {
 public:
  CylinderPressure(const EnginePlan& plan, int cylinder)
      : plan_(plan), crank_(plan.timeline), tdcOffsetDeg_(plan.firingTdcDeg(0, cylinder)) {}

  double volts(int64_t frame) override {
    const double t = plan_.secondsOf(frame);
    double phi = std::fmod(crank_.crankDegAt(t) - tdcOffsetDeg_, 720.0);
    if (phi >= 360) phi -= 720;
    if (phi < -360) phi += 720;
    return kVoltsAtZero + kVoltsPerBar * cylinderBar(phi, plan_.speed.at(t).load);
  }

 private:
  const EnginePlan& plan_;
  EngineTimeline::Cursor crank_;
  double tdcOffsetDeg_;
};

}  // namespace

double cylinderBar(double phiDeg, double manifoldBar) {
  if (phiDeg >= -180 && phiDeg <= kExhaustOpensDeg) return closedCylinderBar(phiDeg, manifoldBar);
  if (phiDeg > kExhaustOpensDeg && phiDeg <= 180) {
    const double share = smoothStep((phiDeg - kExhaustOpensDeg) / (180 - kExhaustOpensDeg));
    return closedCylinderBar(phiDeg, manifoldBar) * (1 - share) + kExhaustBar * share;
  }
  // Gas exchange: exhaust stroke up to the overlap, intake stroke after it.
  const double sinceOverlap = phiDeg > 0 ? phiDeg - 360 + kOverlapDeg : phiDeg + 360 + kOverlapDeg;
  const double share = smoothStep(sinceOverlap / (2 * kOverlapDeg));
  return kExhaustBar * (1 - share) + manifoldBar * share;
}

std::unique_ptr<SignalSource> cylinderPressure(const EnginePlan& plan, int cylinder) {
  return std::make_unique<CylinderPressure>(plan, cylinder);
}

}  // namespace sim
