#include "sim/engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/random.h"

namespace sim {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Throttle plate travel, open or closed.
constexpr double kThrottleMoveS = 0.06;
// Enrichment lasts while the manifold fills after the throttle opens.
constexpr double kEnrichmentS = 0.4;
// The idle control lets the speed dip below idle once before it catches it.
constexpr double kUndershootRpm = 40;

double smoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// Crank degrees per second at a speed in revolutions per minute.
double degPerSecond(double rpm) { return rpm * 6.0; }

}  // namespace

SpeedModel::SpeedModel(SpeedPlan plan, uint64_t seed) : plan_(std::move(plan)) {
  Rng rng(seed, "engine.wander");
  wanderPhase1_ = rng.uniform(0, kTwoPi);
  wanderPhase2_ = rng.uniform(0, kTwoPi);
}

double SpeedModel::revUpRpm(const RevUp& r, double u) const {
  const double extra = r.peakRpm - plan_.idleRpm;
  if (u < r.riseS) return extra * smoothStep(u / r.riseS);
  if (u < r.riseS + r.holdS) return extra;
  const double x = (u - r.riseS - r.holdS) / r.fallS;
  double rpm = x < 1 ? extra * (1 - smoothStep(x)) : 0;
  if (x > 0.7 && x < 1.3) rpm -= kUndershootRpm * std::sin(std::numbers::pi * (x - 0.7) / 0.6);
  return rpm;
}

double SpeedModel::revUpThrottle(const RevUp& r, double u) const {
  constexpr double kOpen = 0.55;  // to climb
  constexpr double kHold = 0.3;   // to stay at the peak speed
  const double held = kHold + (kOpen - kHold) * std::exp(-std::max(0.0, u - r.riseS) / 0.15);
  if (u < kThrottleMoveS) return kOpen * u / kThrottleMoveS;
  if (u < r.riseS) return kOpen;
  if (u < r.riseS + r.holdS) return held;
  const double closing = (u - r.riseS - r.holdS) / kThrottleMoveS;
  const double atClose = kHold + (kOpen - kHold) * std::exp(-r.holdS / 0.15);
  return closing < 1 ? atClose * (1 - closing) : 0;
}

OperatingPoint SpeedModel::at(double tS) const {
  const double wander = plan_.idleWanderRpm * (0.7 * std::sin(kTwoPi * tS / 1.9 + wanderPhase1_) +
                                               0.5 * std::sin(kTwoPi * tS / 4.7 + wanderPhase2_));
  OperatingPoint point{plan_.idleRpm + wander, 0, 0, false, false};
  bool decelerating = false;
  for (const RevUp& r : plan_.revUps) {
    const double u = tS - r.startS;
    if (u < 0 || u > r.riseS + r.holdS + 1.3 * r.fallS) continue;
    point.rpm += revUpRpm(r, u);
    point.throttle = revUpThrottle(r, u);
    point.enrichment = u < kEnrichmentS;
    decelerating = u > r.riseS + r.holdS;
  }
  constexpr double kIdleLoad = 0.32;
  if (point.throttle > 0) {
    point.load = std::min(0.95, kIdleLoad + 1.05 * point.throttle);
  } else {
    // Closed throttle above idle pulls the manifold down further.
    point.load = kIdleLoad - 0.14 * std::clamp((point.rpm - plan_.idleRpm) / 1200, 0.0, 1.0);
  }
  point.fuelCut = decelerating && point.throttle == 0 && point.rpm > plan_.idleRpm + 600;
  return point;
}

EngineTimeline::EngineTimeline(const SpeedModel& speed, uint64_t seed, double fromS, double toS) {
  Rng rng(seed, "engine.cycles");
  const double jitter = speed.plan().cycleJitter;
  auto knotSpeed = [&](double t) { return degPerSecond(speed.at(t).rpm) * (1 + jitter * rng.noise()); };
  double t = fromS - rng.uniform() * 120.0 / speed.plan().idleRpm;
  double w0 = knotSpeed(t);
  // A little beyond the end so that every event that reaches into the
  // recording has its cycle.
  const double endS = toS + 0.3;
  while (t < endS) {
    const double w1 = knotSpeed(t + 720.0 / w0);
    const double duration = 1440.0 / (w0 + w1);
    cycles_.push_back({t, duration, w0, w1});
    t += duration;
    w0 = w1;
  }
}

size_t EngineTimeline::cycleAt(double tS) const {
  auto after = std::upper_bound(cycles_.begin(), cycles_.end(), tS,
                                [](double t, const Cycle& c) { return t < c.startS; });
  if (after == cycles_.begin()) return 0;
  return size_t(after - cycles_.begin()) - 1;
}

namespace {

double angleInCycle(const EngineTimeline::Cycle& c, double tau) {
  const double accel = (c.endDegPerS - c.startDegPerS) / c.durationS;
  return c.startDegPerS * tau + 0.5 * accel * tau * tau;
}

double speedInCycle(const EngineTimeline::Cycle& c, double tau) {
  return c.startDegPerS + (c.endDegPerS - c.startDegPerS) * tau / c.durationS;
}

}  // namespace

double EngineTimeline::crankDegAt(double tS) const {
  const size_t k = cycleAt(tS);
  return 720.0 * double(k) + angleInCycle(cycles_[k], tS - cycles_[k].startS);
}

double EngineTimeline::degPerSecondAt(double tS) const {
  const size_t k = cycleAt(tS);
  return speedInCycle(cycles_[k], tS - cycles_[k].startS);
}

double EngineTimeline::timeAtCrankDeg(double crankDeg) const {
  const double k = std::clamp(std::floor(crankDeg / 720.0), 0.0, double(cycles_.size() - 1));
  const Cycle& c = cycles_[size_t(k)];
  const double theta = crankDeg - 720.0 * k;
  const double accel = (c.endDegPerS - c.startDegPerS) / c.durationS;
  // theta = w0 tau + a tau^2 / 2, solved in the form that stays exact for a -> 0.
  const double root = std::sqrt(std::max(0.0, c.startDegPerS * c.startDegPerS + 2 * accel * theta));
  return c.startS + 2 * theta / (c.startDegPerS + root);
}

void EngineTimeline::Cursor::seek(double tS) {
  const auto& cycles = timeline_->cycles_;
  while (index_ + 1 < cycles.size() && cycles[index_ + 1].startS <= tS) ++index_;
  while (index_ > 0 && cycles[index_].startS > tS) --index_;
}

double EngineTimeline::Cursor::crankDegAt(double tS) {
  seek(tS);
  const Cycle& c = timeline_->cycles_[index_];
  return 720.0 * double(index_) + angleInCycle(c, tS - c.startS);
}

double EngineTimeline::Cursor::degPerSecondAt(double tS) {
  seek(tS);
  const Cycle& c = timeline_->cycles_[index_];
  return speedInCycle(c, tS - c.startS);
}

}  // namespace sim
