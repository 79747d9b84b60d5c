#include "sim/ignitionshapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Secondary side.
constexpr double kFiringRiseS = 8e-6;        // the voltage builds until the gap breaks down
constexpr double kCapacitiveTauS = 6e-6;     // lead and plug capacitance discharge
constexpr double kTurbulenceShare = 0.05;    // gas flow stretches the spark: the line jitters
constexpr double kDwellRippleKV = 0.5;       // against the firing direction
constexpr double kDwellRippleHz = 12000;
constexpr double kDwellRippleTauS = 70e-6;

// Primary side. The turns ratio seen at the flyback and at the burn differ
// because the igniter clamps the flyback.
constexpr double kPrimaryFlybackVoltsPerKV = 28;
constexpr double kPrimaryBurnVoltsPerKV = 14;
constexpr double kIgniterClampVolts = 400;
constexpr double kPrimaryRiseS = 4e-6;
constexpr double kPrimaryFlybackTauS = 12e-6;
constexpr double kDriverSaturationVolts = 0.6;
constexpr double kDriverCurrentVolts = 1.0;  // I x R climbs as the coil current rises
constexpr double kDiodeVolts = -0.7;          // the driver's body diode holds the ringing here

// Inductive clamp.
constexpr double kClampRiseS = 2e-6;
constexpr double kClampTauS = 12e-6;
constexpr double kClampRingHz = 20000;
constexpr double kClampTailS = 200e-6;

double dwellS(const Spark& s) { return s.dwellMs / 1000; }
double burnS(const Spark& s) { return s.burnMs / 1000; }

double turbulence(const Spark& s, double dtS) {
  double sum = 0;
  for (size_t k = 0; k < s.turbulenceHz.size(); ++k)
    sum += std::sin(kTwoPi * s.turbulenceHz[k] * dtS + s.turbulencePhase[k]);
  return kTurbulenceShare * sum;
}

// Share of the spark line's mean at time dtS: it starts a little high and
// sags as the gap's plasma settles; the mean over the burn is exactly 1.
double lineShape(const Spark& s, double dtS) { return 1.12 - 0.24 * dtS / burnS(s) + turbulence(s, dtS); }

double riseShape(double dtS, double riseS) {
  const double x = std::sin(0.5 * std::numbers::pi * (dtS + riseS) / riseS);
  return x * x;
}

double ringing(const Spark& s, double afterS, double amplitude) {
  return amplitude * std::exp(-afterS / s.ringTauS) * std::cos(kTwoPi * s.ringHz * afterS);
}

}  // namespace

double sparkLeadS(const Spark& spark) { return dwellS(spark) + 50e-6; }
double sparkTailS(const Spark& spark) { return burnS(spark) + 6 * spark.ringTauS; }

double secondaryKV(const Spark& s, double dtS) {
  if (!s.fired()) return 0;
  const double sinceDwell = dtS + dwellS(s);
  if (sinceDwell < 0) return 0;
  double kv = 0;
  if (sinceDwell < 10 * kDwellRippleTauS)
    kv -= kDwellRippleKV * std::exp(-sinceDwell / kDwellRippleTauS) * std::cos(kTwoPi * kDwellRippleHz * sinceDwell);
  if (dtS < -kFiringRiseS) return kv;
  if (dtS < 0) return kv + s.breakdownKV * riseShape(dtS, kFiringRiseS);
  if (dtS < burnS(s)) {
    const double line = s.burnKV * lineShape(s, dtS);
    return kv + line + (s.breakdownKV - line) * std::exp(-dtS / kCapacitiveTauS);
  }
  const double afterS = dtS - burnS(s);
  if (afterS > 6 * s.ringTauS) return kv;
  return kv + ringing(s, afterS, s.extinctionKV);
}

double primaryPeakVolts(const Spark& s, double batteryVolts) {
  return std::min(kIgniterClampVolts,
                  batteryVolts + kPrimaryFlybackVoltsPerKV * (s.breakdownKV + s.partnerBreakdownKV));
}

double primaryBurnVolts(const Spark& s, double batteryVolts) {
  return batteryVolts + kPrimaryBurnVoltsPerKV * (s.burnKV + s.partnerBurnKV);
}

double primaryVolts(const Spark& s, double dtS, double batteryVolts) {
  if (!s.fired()) return batteryVolts;
  const double sinceDwell = dtS + dwellS(s);
  if (sinceDwell < 0) return batteryVolts;
  const double dwellEnd = kDriverSaturationVolts + kDriverCurrentVolts;
  if (dtS < -kPrimaryRiseS)
    return kDriverSaturationVolts + kDriverCurrentVolts * std::min(1.0, sinceDwell / dwellS(s));
  const double peak = primaryPeakVolts(s, batteryVolts);
  if (dtS < 0) return dwellEnd + (peak - dwellEnd) * riseShape(dtS, kPrimaryRiseS);
  const double burnSpan = primaryBurnVolts(s, batteryVolts) - batteryVolts;
  if (dtS < burnS(s)) {
    const double line = batteryVolts + burnSpan * lineShape(s, dtS);
    return line + (peak - line) * std::exp(-dtS / kPrimaryFlybackTauS);
  }
  const double afterS = dtS - burnS(s);
  if (afterS > 6 * s.ringTauS) return batteryVolts;
  // The energy left in the coil when the spark goes out.
  const double amplitude = 0.9 * burnSpan * (1.12 - 0.24) + 15;
  return std::max(kDiodeVolts, batteryVolts + ringing(s, afterS, amplitude));
}

double clampVolts(const Spark& s, double dtS, double voltsPerKV) {
  if (!s.fired() || dtS < -kClampRiseS || dtS > kClampTailS) return 0;
  const double amplitude = -voltsPerKV * s.breakdownKV;
  if (dtS < 0) return amplitude * (dtS + kClampRiseS) / kClampRiseS;
  return amplitude * std::exp(-dtS / kClampTauS) * std::cos(kTwoPi * kClampRingHz * dtS);
}

}  // namespace sim
