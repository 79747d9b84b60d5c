#include "sim/ignitionsources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/windowtrain.h"

namespace sim {
namespace {

constexpr double kPickupVoltsPerKV = 0.1;
// A clamp pulse of a few volts for a normal breakdown; the other leads
// couple in at a few percent of that.
constexpr double kClampVoltsPerKV = 0.28;
constexpr double kClampCrosstalkVoltsPerKV = 0.012;
constexpr double kAlternatorRippleVolts = 0.04;
constexpr double kAlternatorRippleHz = 1200;
// IGT levels: a 5 V logic output loaded by the igniter.
constexpr double kTriggerHighVolts = 4.8;
constexpr double kTriggerLowVolts = 0.05;

// Spikes near a spark would be taken for one, end its burn early or cut
// into its dwell.
constexpr double kQuietBeforeS = 3.5e-3;
constexpr double kQuietAfterS = 6e-3;

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

class SecondaryPickup : public SignalSource {
 public:
  SecondaryPickup(const EnginePlan& plan, std::vector<int> plugs, int polarity)
      : plugs_(std::move(plugs)),
        polarity_(polarity),
        track_(plan, sparksWhere(plan, [&](const Spark& s) { return contains(plugs_, s.cylinder); })) {}

  double volts(int64_t frame) override {
    return polarity_ * kPickupVoltsPerKV * track_.sum(frame, secondaryKV);
  }
  bool spikeAllowedAt(int64_t frame) const override { return !track_.near(frame, kQuietBeforeS, kQuietAfterS); }
  int showsSpark(const Spark& s) const override { return contains(plugs_, s.cylinder) ? polarity_ : 0; }

 private:
  std::vector<int> plugs_;
  int polarity_;
  SparkTrack track_;
};

class SyncClamp : public SignalSource {
 public:
  SyncClamp(const EnginePlan& plan, int cylinder)
      : cylinder_(cylinder), track_(plan, sparksWhere(plan, [](const Spark&) { return true; })) {}

  double volts(int64_t frame) override {
    return track_.sum(frame, [this](const Spark& s, double dtS) {
      return clampVolts(s, dtS, s.cylinder == cylinder_ ? kClampVoltsPerKV : kClampCrosstalkVoltsPerKV);
    });
  }
  bool spikeAllowedAt(int64_t frame) const override { return !track_.near(frame, kQuietBeforeS, kQuietAfterS); }
  int showsSpark(const Spark& s) const override { return s.cylinder == cylinder_ ? -1 : 0; }

 private:
  int cylinder_;
  SparkTrack track_;
};

class PrimaryCoil : public SignalSource {
 public:
  PrimaryCoil(const EnginePlan& plan, int coil)
      : plan_(plan),
        coil_(coil),
        track_(plan, sparksWhere(plan, [coil](const Spark& s) { return s.coil == coil && !s.wasted; })) {}

  double volts(int64_t frame) override {
    const double battery = batteryVoltsAt(plan_, plan_.secondsOf(frame));
    return battery + track_.sum(frame, [battery](const Spark& s, double dtS) {
             return primaryVolts(s, dtS, battery) - battery;
           });
  }
  bool spikeAllowedAt(int64_t frame) const override { return !track_.near(frame, kQuietBeforeS, kQuietAfterS); }
  int showsSpark(const Spark& s) const override { return s.coil == coil_ ? 1 : 0; }

 private:
  const EnginePlan& plan_;
  int coil_;
  SparkTrack track_;
};

std::vector<FrameWindow> dwellWindows(const EnginePlan& plan) {
  std::vector<FrameWindow> windows;
  for (const Spark& s : plan.sparks)
    if (!s.wasted) windows.push_back({s.dwellStartFrame, s.frame});
  return windows;
}

class IgnitionTrigger : public WindowTrain {
 public:
  explicit IgnitionTrigger(const EnginePlan& plan)
      : WindowTrain(dwellWindows(plan), kTriggerLowVolts, kTriggerHighVolts) {}
  int showsSpark(const Spark& s) const override { return s.wasted ? 0 : 1; }
};

}  // namespace

double batteryVoltsAt(const EnginePlan& plan, double tS) {
  return plan.config.batteryVolts +
         kAlternatorRippleVolts * std::sin(2 * std::numbers::pi * kAlternatorRippleHz * tS);
}

std::unique_ptr<SignalSource> secondaryPickup(const EnginePlan& plan, std::vector<int> plugs, int polarity) {
  return std::make_unique<SecondaryPickup>(plan, std::move(plugs), polarity);
}

std::unique_ptr<SignalSource> syncClamp(const EnginePlan& plan, int cylinder) {
  return std::make_unique<SyncClamp>(plan, cylinder);
}

std::unique_ptr<SignalSource> primaryCoil(const EnginePlan& plan, int coil) {
  return std::make_unique<PrimaryCoil>(plan, coil);
}

std::unique_ptr<SignalSource> ignitionTrigger(const EnginePlan& plan) {
  return std::make_unique<IgnitionTrigger>(plan);
}

}  // namespace sim
