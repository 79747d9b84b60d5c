#include "sim/fuelsources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/ignitionsources.h"
#include "sim/random.h"

namespace sim {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Injector: saturated driver, coil current rising with L/R.
constexpr double kInjectorOnVolts = 0.25;
constexpr double kInjectorCurrentVolts = 0.9;
constexpr double kInjectorCurrentTauS = 1.2e-3;
constexpr double kClampHoldS = 80e-6;      // the clamp holds while the coil's energy drains
constexpr double kClampReleaseTauS = 120e-6;
// The pintle lands near the end of the slope back to battery voltage; a
// hump after the slope has settled would mean a sticking pintle.
constexpr double kPintleBumpVolts = 1.6;
constexpr double kPintleBumpAtS = 0.45e-3;
constexpr double kPintleBumpWidthS = 0.1e-3;

// PWM solenoid on a high-side driver.
constexpr double kSolenoidDropVolts = 0.25;
constexpr double kSolenoidCurrentVolts = 0.3;
constexpr double kSolenoidCurrentTauS = 1.5e-3;
constexpr double kFreewheelVolts = -0.7;
constexpr double kFreewheelTauS = 0.25e-3;

// Oxygen sensor.
constexpr double kLambdaLeanVolts = 0.1;
constexpr double kLambdaSpanVolts = 0.8;
constexpr double kLambdaTauS = 0.06;

// Manifold pressure sensor: 0.5 V at 10 kPa, 4.5 V at 105 kPa.
constexpr double kMapTauS = 0.015;
constexpr double kMapRippleKPa = 1.0;

double alphaOf(double tauS, double frameRate) { return 1 - std::exp(-1 / (tauS * frameRate)); }

class InjectorDriver : public SignalSource {
 public:
  InjectorDriver(const EnginePlan& plan, int cylinder) : plan_(plan), cylinder_(cylinder) {
    for (const Injection& i : plan.injections)
      if (i.cylinder == cylinder) pulses_.push_back(&i);
  }

  double volts(int64_t frame) override {
    while (next_ < pulses_.size() && pulses_[next_]->startFrame <= frame) ++next_;
    const double battery = batteryVoltsAt(plan_, plan_.secondsOf(frame));
    if (next_ == 0) return battery;
    const Injection& p = *pulses_[next_ - 1];
    if (frame < p.endFrame) {
      const double onS = double(frame - p.startFrame) / plan_.frameRate;
      return kInjectorOnVolts + kInjectorCurrentVolts * (1 - std::exp(-onS / kInjectorCurrentTauS));
    }
    return battery + closingShape(p, double(frame - p.endFrame) / plan_.frameRate, battery);
  }
  bool showsInjection(const Injection& i) const override { return i.cylinder == cylinder_; }

 private:
  static double closingShape(const Injection& p, double afterS, double battery) {
    if (afterS < kClampHoldS) return p.clampVolts * (1 - 0.06 * afterS / kClampHoldS) - battery;
    const double release = (0.94 * p.clampVolts - battery) * std::exp(-(afterS - kClampHoldS) / kClampReleaseTauS);
    const double bump = (afterS - kPintleBumpAtS) / kPintleBumpWidthS;
    return release + kPintleBumpVolts * std::exp(-bump * bump);
  }

  const EnginePlan& plan_;
  int cylinder_;
  std::vector<const Injection*> pulses_;
  size_t next_ = 0;
};

class PwmSolenoid : public SignalSource {
 public:
  PwmSolenoid(const EnginePlan& plan, std::vector<PwmPeriod> periods) : plan_(plan), periods_(std::move(periods)) {}

  double volts(int64_t frame) override {
    while (next_ < periods_.size() && periods_[next_].startFrame <= frame) ++next_;
    if (next_ == 0) return 0;
    const PwmPeriod& p = periods_[next_ - 1];
    if (frame < p.offFrame) {
      const double onS = double(frame - p.startFrame) / plan_.frameRate;
      return batteryVoltsAt(plan_, plan_.secondsOf(frame)) - kSolenoidDropVolts -
             kSolenoidCurrentVolts * (1 - std::exp(-onS / kSolenoidCurrentTauS));
    }
    const double offS = double(frame - p.offFrame) / plan_.frameRate;
    return kFreewheelVolts * std::exp(-offS / kFreewheelTauS);
  }

 private:
  const EnginePlan& plan_;
  std::vector<PwmPeriod> periods_;
  size_t next_ = 0;
};

// Closed-loop fuel trim: the control unit ramps the mixture until the sensor
// switches, then ramps back; the half periods are drawn here.
std::vector<double> closedLoopSwitches(const EnginePlan& plan, uint64_t seed) {
  Rng rng(seed, "fuel.lambda");
  std::vector<double> switches;
  const double endS = plan.secondsOf(plan.frameCount) + 1;
  for (double t = -rng.uniform(0, 0.6); t < endS;) {
    switches.push_back(t);
    const bool fast = plan.speed.at(t).rpm > plan.config.speed.idleRpm + 500;
    t += fast ? rng.uniform(0.25, 0.4) : rng.uniform(0.45, 0.75);
  }
  return switches;
}

class LambdaSensor : public SignalSource {
 public:
  LambdaSensor(const EnginePlan& plan, uint64_t seed)
      : plan_(plan), switches_(closedLoopSwitches(plan, seed)), alpha_(alphaOf(kLambdaTauS, plan.frameRate)) {}

  double volts(int64_t frame) override {
    const double t = plan_.secondsOf(frame);
    const double target = mixture(t);
    if (first_) {
      mixture_ = target;
      first_ = false;
    }
    mixture_ += (target - mixture_) * alpha_;
    // The cell's voltage jumps around stoichiometric mixture.
    return kLambdaLeanVolts + kLambdaSpanVolts / (1 + std::exp(-5 * mixture_));
  }

 private:
  // Rich above 0, lean below.
  double mixture(double t) {
    const OperatingPoint op = plan_.speed.at(t);
    if (op.fuelCut) return -3;
    if (op.enrichment || op.throttle > 0.35) return 2;
    while (next_ + 1 < switches_.size() && switches_[next_ + 1] <= t) ++next_;
    const double start = switches_[next_];
    const double end = next_ + 1 < switches_.size() ? switches_[next_ + 1] : start + 0.6;
    const double ramp = 2 * (t - start) / (end - start) - 1;  // -1..1 across the half period
    return (next_ % 2 == 0) ? ramp : -ramp;
  }

  const EnginePlan& plan_;
  std::vector<double> switches_;
  double alpha_;
  double mixture_ = 0;
  bool first_ = true;
  size_t next_ = 0;
};

class ManifoldPressure : public SignalSource {
 public:
  explicit ManifoldPressure(const EnginePlan& plan)
      : plan_(plan), crank_(plan.timeline), alpha_(alphaOf(kMapTauS, plan.frameRate)) {}

  double volts(int64_t frame) override {
    const double t = plan_.secondsOf(frame);
    const double intakeStrokesPerRev = plan_.config.cylinders / 2.0;
    const double ripple = kMapRippleKPa * std::sin(crank_.crankDegAt(t) * intakeStrokesPerRev * kTwoPi / 360);
    const double kPa = 100 * plan_.speed.at(t).load + ripple;
    if (first_) {
      kPa_ = kPa;
      first_ = false;
    }
    kPa_ += (kPa - kPa_) * alpha_;
    return 0.5 + 4.0 * (kPa_ - 10) / 95;
  }

 private:
  const EnginePlan& plan_;
  EngineTimeline::Cursor crank_;
  double alpha_;
  double kPa_ = 0;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<SignalSource> injectorDriver(const EnginePlan& plan, int cylinder) {
  return std::make_unique<InjectorDriver>(plan, cylinder);
}

std::vector<PwmPeriod> planIdleAirPwm(const EnginePlan& plan, double hz, uint64_t seed) {
  Rng rng(seed, "air.pwm");
  const double phase = rng.uniform(0, kTwoPi);
  const double idle = plan.config.speed.idleRpm;
  std::vector<PwmPeriod> periods;
  const double endS = plan.secondsOf(plan.frameCount) + 1 / hz;
  for (double t = -rng.uniform(0, 1 / hz); t < endS; t += 1 / hz) {
    const OperatingPoint op = plan.speed.at(t);
    // The idle control trims air against the speed error; after the throttle
    // closes it holds extra air so the engine does not stall (dashpot).
    double duty = 33 + 3 * std::sin(kTwoPi * t / 2.3 + phase) + 0.05 * std::clamp(idle - op.rpm, -100.0, 100.0);
    if (op.throttle > 0) duty -= 8;
    else duty += 12 * std::clamp((op.rpm - idle) / 1000, 0.0, 1.0);
    duty = std::clamp(duty, 10.0, 90.0);
    const int64_t start = frameAtOrAfter(t, plan.frameRate);
    const int64_t on = std::llround(duty / 100 * plan.frameRate / hz);
    periods.push_back({start, start + on, duty});
  }
  return periods;
}

std::unique_ptr<SignalSource> pwmSolenoid(const EnginePlan& plan, std::vector<PwmPeriod> periods) {
  return std::make_unique<PwmSolenoid>(plan, std::move(periods));
}

std::unique_ptr<SignalSource> lambdaSensor(const EnginePlan& plan, uint64_t seed) {
  return std::make_unique<LambdaSensor>(plan, seed);
}

std::unique_ptr<SignalSource> manifoldPressure(const EnginePlan& plan) {
  return std::make_unique<ManifoldPressure>(plan);
}

}  // namespace sim
