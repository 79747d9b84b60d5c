// An in-cylinder pressure transducer screwed in where the cylinder's spark
// plug was: that cylinder does not fire, so the trace is the running
// compression of a motored cylinder. Polytropic compression from the
// manifold's pressure and polytropic expansion; heat loss and blow-by take a
// few percent around TDC, which puts the peak a degree or so before it.
// Exhaust and intake strokes sit near atmospheric and manifold pressure.
#pragma once
#include <memory>

#include "sim/signal.h"

namespace sim {

// Sensor output 0.25 V + 0.12 V per bar.
std::unique_ptr<SignalSource> cylinderPressure(const EnginePlan& plan, int cylinder);

// Pressure in bar at crank angle phiDeg from the cylinder's firing TDC
// (-360..360) with the manifold at manifoldBar.
double cylinderBar(double phiDeg, double manifoldBar);

}  // namespace sim
