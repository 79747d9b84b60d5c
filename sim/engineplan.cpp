#include "sim/engineplan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/random.h"

namespace sim {
namespace {

// The breakdown needs more voltage against higher cylinder pressure.
constexpr double kNominalBreakdownKV = 9.8;
constexpr double kNominalBurnKV = 1.5;
constexpr double kNominalBurnMs = 1.55;
constexpr double kIdleLoad = 0.32;
// Speed at which the advance map reaches highAdvanceDeg.
constexpr double kHighAdvanceRpm = 3500;

// Constants of one plug and lead, drawn once per engine.
struct PlugSpread {
  double breakdown;
  double burnKV;
  double burnMs;
};

const CylinderTraits& traitsOf(const EngineConfig& config, int cylinder) {
  static const CylinderTraits normal;
  const size_t index = size_t(cylinder - 1);
  return index < config.traits.size() ? config.traits[index] : normal;
}

double advanceAt(const EngineConfig& config, const OperatingPoint& op, double actualRpm) {
  const double idle = config.speed.idleRpm;
  const double span = std::clamp((op.rpm - idle) / (kHighAdvanceRpm - idle), 0.0, 1.0);
  double advance = config.idleAdvanceDeg + (config.highAdvanceDeg - config.idleAdvanceDeg) * span;
  advance -= 10 * std::max(0.0, op.load - 0.55);  // knock margin at high load
  if (span < 0.1) {
    // Idle spark control: a slow engine gets more advance, a fast one less.
    const double trim = std::clamp((idle - actualRpm) * 0.1, -config.idleSparkControlDeg,
                                   config.idleSparkControlDeg);
    advance += trim;
  }
  // The control unit times the spark in whole degrees.
  return std::round(advance);
}

double dwellMsAt(const EngineConfig& config, double rpm) {
  const double span = std::clamp((rpm - config.speed.idleRpm) / 2700.0, 0.0, 1.0);
  return config.dwellMs * (1 - 0.12 * span);
}

struct SparkValues {
  double breakdownKV;
  double burnKV;
  double burnMs;
  double extinctionKV;
};

SparkValues sparkValues(PlugFault fault, const PlugSpread& plug, const CylinderTraits& traits, double load,
                        Rng& rng) {
  switch (fault) {
    case PlugFault::Misfire:
      return {0, 0, 0, 0};
    case PlugFault::OpenLead:
      // The gap in the lead adds its own breakdown; little energy is left
      // for a burn, the rest rings in the coil.
      return {rng.uniform(19, 24), rng.uniform(3.5, 4.5), rng.uniform(0.35, 0.5), rng.uniform(5.5, 7)};
    case PlugFault::Fouled: {
      // Carbon shunts the gap: an easy breakdown and a long cool burn.
      const double burn = rng.uniform(0.8, 1.0);
      return {rng.uniform(4.5, 5.5), burn, rng.uniform(2.2, 2.6), 1.4 * burn + 1.0};
    }
    case PlugFault::None:
      break;
  }
  const double pressure = load - kIdleLoad;
  const double breakdown = std::clamp(plug.breakdown * traits.breakdownScale * (1 + 0.5 * pressure) *
                                          (1 + 0.03 * rng.noise()),
                                      7.0, 14.0);
  const double burnKV = std::clamp(plug.burnKV * (1 + 0.3 * pressure) * (1 + 0.025 * rng.noise()), 1.0, 2.5);
  const double burnMs = std::clamp(
      plug.burnMs * traits.burnScale * (1 - 0.25 * pressure) * (1 + 0.02 * rng.noise()), 1.0, 2.0);
  return {breakdown, burnKV, burnMs, 1.4 * burnKV + rng.uniform(0.9, 1.3)};
}

// The exhaust-stroke plug of a wasted-spark pair breaks down in thin hot gas.
// It burns as long as its partner (they are in series) and sees the same
// coil ringing afterwards.
SparkValues wastedValues(const SparkValues& real, Rng& rng) {
  if (real.breakdownKV == 0) return real;
  return {rng.uniform(1.5, 2.2), rng.uniform(0.4, 0.6), real.burnMs, real.extinctionKV};
}

class SparkPlanner {
 public:
  SparkPlanner(EnginePlan& plan, uint64_t seed)
      : plan_(plan), sparkRng_(seed, "ignition.sparks"), shapeRng_(seed, "ignition.shapes") {
    Rng plugRng(seed, "ignition.plugs");
    for (int c = 0; c < plan.config.cylinders; ++c) {
      plugs_.push_back({kNominalBreakdownKV * (1 + 0.05 * plugRng.noise()),
                        kNominalBurnKV * (1 + 0.06 * plugRng.noise()),
                        kNominalBurnMs * (1 + 0.04 * plugRng.noise())});
    }
    Rng coilRng(seed, "ignition.coils");
    for (int c = 0; c < plan.config.cylinders; ++c) coilRingHz_.push_back(coilRng.uniform(3500, 4500));
  }

  void planCycle(size_t cycle) {
    for (int position = 0; position < plan_.config.cylinders; ++position) planSpark(cycle, position);
  }

 private:
  void planSpark(size_t cycle, int position) {
    const EngineConfig& config = plan_.config;
    const int n = config.cylinders;
    const int cylinder = config.firingOrder[size_t(position)];
    const double tdcDeg = plan_.firingTdcDeg(cycle, cylinder);
    const double tdcS = plan_.timeline.timeAtCrankDeg(tdcDeg);
    const OperatingPoint op = plan_.speed.at(tdcS);
    const double rpmNow = plan_.timeline.degPerSecondAt(tdcS) / 6;
    const double advance = advanceAt(config, op, rpmNow);
    const double sparkS = plan_.timeline.timeAtCrankDeg(tdcDeg - advance);
    const int coil = config.ignition == IgnitionSystem::Distributor ? 1 : position % (n / 2) + 1;

    const CylinderTraits& traits = traitsOf(config, cylinder);
    PlugFault fault = traits.fault;
    if (traits.misfireChance > 0 && sparkRng_.uniform() < traits.misfireChance) fault = PlugFault::Misfire;
    const SparkValues real = sparkValues(fault, plugs_[size_t(cylinder - 1)], traits, op.load, sparkRng_);
    Spark spark = makeSpark(sparkS, cylinder, coil, fault, advance, real, rpmNow, op.load);
    if (config.ignition != IgnitionSystem::WastedSpark) {
      plan_.sparks.push_back(spark);
      return;
    }
    // Both plugs of the coil fire together, in series: each sees the other.
    const int partner = config.firingOrder[size_t((position + n / 2) % n)];
    const SparkValues wasted = wastedValues(real, sparkRng_);
    Spark partnerSpark = makeSpark(sparkS, partner, coil, fault, advance, wasted, rpmNow, op.load);
    partnerSpark.wasted = true;
    spark.partnerBreakdownKV = wasted.breakdownKV;
    spark.partnerBurnKV = wasted.burnKV;
    partnerSpark.partnerBreakdownKV = real.breakdownKV;
    partnerSpark.partnerBurnKV = real.burnKV;
    plan_.sparks.push_back(spark);
    plan_.sparks.push_back(partnerSpark);
  }

  Spark makeSpark(double sparkS, int cylinder, int coil, PlugFault fault, double advance,
                  const SparkValues& v, double rpm, double load) {
    const double fs = plan_.frameRate;
    Spark s{};
    s.frame = frameAtOrAfter(sparkS, fs);
    // Shapes are drawn from the frame, so the spark's time is the frame's.
    const double frameS = double(s.frame) / fs;
    s.cylinder = cylinder;
    s.coil = coil;
    s.wasted = false;
    s.fault = fault;
    s.advanceDeg = advance;
    s.breakdownKV = v.breakdownKV;
    s.burnKV = v.burnKV;
    s.burnMs = v.burnMs;
    s.burnEndFrame = frameAtOrAfter(frameS + v.burnMs / 1000, fs);
    s.dwellMs = s.fired() ? dwellMsAt(plan_.config, rpm) : 0;
    s.dwellStartFrame = frameAtOrAfter(frameS - s.dwellMs / 1000, fs);
    s.rpm = rpm;
    s.load = load;
    s.ringHz = coilRingHz_[size_t(coil - 1)];
    s.ringTauS = 0.5e-3;
    s.extinctionKV = v.extinctionKV;
    for (size_t k = 0; k < 3; ++k) {
      s.turbulenceHz[k] = shapeRng_.uniform(1500, 6000);
      s.turbulencePhase[k] = shapeRng_.uniform(0, 2 * std::numbers::pi);
    }
    return s;
  }

  EnginePlan& plan_;
  Rng sparkRng_;
  Rng shapeRng_;
  std::vector<PlugSpread> plugs_;
  std::vector<double> coilRingHz_;
};

void planInjections(EnginePlan& plan, uint64_t seed) {
  Rng rng(seed, "fuel.injection");
  const EngineConfig& config = plan.config;
  std::vector<double> clampVolts;
  for (int c = 0; c < config.cylinders; ++c) clampVolts.push_back(rng.uniform(58, 74));
  for (size_t cycle = 0; cycle < plan.timeline.cycles().size(); ++cycle) {
    for (int cylinder : config.firingOrder) {
      const double startS = plan.timeline.timeAtCrankDeg(plan.firingTdcDeg(cycle, cylinder) -
                                                         config.injectionStartBtdcDeg);
      const OperatingPoint op = plan.speed.at(startS);
      if (op.fuelCut) continue;
      const double widthMs = (1.0 + 6.5 * op.load + (op.enrichment ? 1.8 : 0)) * (1 + 0.015 * rng.noise());
      const int64_t start = frameAtOrAfter(startS, plan.frameRate);
      const int64_t frames = std::max<int64_t>(1, std::llround(widthMs * plan.frameRate / 1000));
      plan.injections.push_back({cylinder, start, start + frames, clampVolts[size_t(cylinder - 1)]});
    }
  }
  std::stable_sort(plan.injections.begin(), plan.injections.end(),
                   [](const Injection& a, const Injection& b) { return a.startFrame < b.startFrame; });
}

}  // namespace

const char* faultName(PlugFault fault) {
  switch (fault) {
    case PlugFault::None: return "none";
    case PlugFault::OpenLead: return "open-lead";
    case PlugFault::Fouled: return "fouled";
    case PlugFault::Misfire: return "misfire";
  }
  return "none";
}

int64_t frameAtOrAfter(double tS, double frameRate) {
  // The small allowance keeps an event that falls on a frame on that frame
  // despite rounding in tS.
  return int64_t(std::ceil(tS * frameRate - 1e-6));
}

double EnginePlan::firingTdcDeg(size_t cycle, int cylinder) const {
  const auto& order = config.firingOrder;
  const size_t position = size_t(std::find(order.begin(), order.end(), cylinder) - order.begin());
  return 720.0 * double(cycle) + 720.0 * double(position) / config.cylinders;
}

EnginePlan planEngine(const EngineConfig& config, double frameRate, int64_t frameCount, uint64_t seed) {
  SpeedModel speed(config.speed, seed);
  const double seconds = double(frameCount) / frameRate;
  // The timeline starts early so that dwell and burn of sparks just before
  // frame 0 are drawn.
  EngineTimeline timeline(speed, seed, -0.05, seconds);
  EnginePlan plan{config, frameRate, frameCount, speed, timeline, {}, {}, {}};

  SparkPlanner sparks(plan, seed);
  for (size_t k = 0; k < plan.timeline.cycles().size(); ++k) {
    sparks.planCycle(k);
    plan.cycles.push_back({frameAtOrAfter(plan.timeline.cycles()[k].startS, frameRate), plan.timeline.cycleRpm(k)});
  }
  std::stable_sort(plan.sparks.begin(), plan.sparks.end(),
                   [](const Spark& a, const Spark& b) { return a.frame < b.frame; });
  planInjections(plan, seed);
  return plan;
}

}  // namespace sim
