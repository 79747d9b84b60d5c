// Fuel and air signals: the injector's driven terminal, a PWM idle air
// solenoid, the oxygen sensor and the manifold pressure sensor.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/signal.h"

namespace sim {

// Low-side injector driver: battery voltage while closed, pulled to about
// half a volt for the pulse, then the closing spike limited by the driver's
// clamp and a small bump when the pintle lands.
std::unique_ptr<SignalSource> injectorDriver(const EnginePlan& plan, int cylinder);

// One period of the idle air solenoid's PWM: on from startFrame to
// offFrame, off until the next period's start.
struct PwmPeriod {
  int64_t startFrame;
  int64_t offFrame;
  double dutyPercent;  // share of the period the solenoid is on
};
std::vector<PwmPeriod> planIdleAirPwm(const EnginePlan& plan, double hz, uint64_t seed);
// High-side driver measured at the solenoid: battery voltage while on, the
// freewheel diode's dip at switch-off, 0 V while off.
std::unique_ptr<SignalSource> pwmSolenoid(const EnginePlan& plan, std::vector<PwmPeriod> periods);

// Zirconia oxygen sensor, 0.1..0.9 V: the closed loop makes it swing slowly
// between lean and rich; open throttle holds it rich, fuel cut lean.
std::unique_ptr<SignalSource> lambdaSensor(const EnginePlan& plan, uint64_t seed);

// Manifold absolute pressure sensor, about 1.4 V at idle, 4 V with the
// throttle open, below 1 V on the overrun; it ripples with the intake
// strokes.
std::unique_ptr<SignalSource> manifoldPressure(const EnginePlan& plan);

}  // namespace sim
