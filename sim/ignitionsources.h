// Ignition signals as the probes pick them up: capacitive pickups on plug
// leads (secondary), the inductive sync clamp, the coil's negative terminal
// (primary) and the control unit's trigger output to the igniter.
#pragma once
#include <memory>
#include <vector>

#include "sim/signal.h"

namespace sim {

// Battery voltage with the alternator's ripple on it.
double batteryVoltsAt(const EnginePlan& plan, double tS);

// A capacitive pickup over the leads of `plugs`; 1 V at the input for 10 kV.
// polarity -1 for plugs that fire negative (the usual case), +1 for the
// other plug of a wasted-spark pair or an inverting adapter.
std::unique_ptr<SignalSource> secondaryPickup(const EnginePlan& plan, std::vector<int> plugs, int polarity);

// An inductive clamp on the lead of `cylinder`. It also hears the other
// leads a little.
std::unique_ptr<SignalSource> syncClamp(const EnginePlan& plan, int cylinder);

// Voltage at the negative terminal of coil `coil`.
std::unique_ptr<SignalSource> primaryCoil(const EnginePlan& plan, int coil);

// The control unit's ignition trigger (IGT): high while the igniter should
// charge the coil, falling at the spark.
std::unique_ptr<SignalSource> ignitionTrigger(const EnginePlan& plan);

}  // namespace sim
