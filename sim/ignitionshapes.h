// The shapes of one spark as the sensors see it, as functions of the time
// from the spark's frame (dtS < 0 before the breakdown peak).
//
// Secondary, at the plug lead (kV, positive in the plug's firing direction):
//
//          breakdown
//           |'.
//           |  '.  capacitive discharge (microseconds)
//           |    '-------------.   spark line (burnKV, sloping, turbulent)
//           |                  |.    .
//   ~~-~~---'                  | '. . '. .   coil ringing after extinction
//   dwell start                      '    ' ~~~~
//   (the coil starts charging)
//
// Primary, at the coil's negative terminal (volts): battery voltage, pulled
// to about 1 V during the dwell, the flyback spike at the spark, the burn
// plateau while the spark lasts, then the coil rings around battery voltage.
#pragma once
#include "sim/engineplan.h"

namespace sim {

// How long before and after its frame a spark changes a signal.
double sparkLeadS(const Spark& spark);
double sparkTailS(const Spark& spark);

double secondaryKV(const Spark& spark, double dtS);

// Primary voltage of the spark's coil. A wasted-spark coil drives both of
// its plugs in series, so the primary sees the sum of their voltages.
double primaryVolts(const Spark& spark, double dtS, double batteryVolts);
// The flyback peak before the input range clips it, and the mean of the burn
// plateau.
double primaryPeakVolts(const Spark& spark, double batteryVolts);
double primaryBurnVolts(const Spark& spark, double batteryVolts);

// An inductive clamp around a plug lead: a sharp pulse at the breakdown
// whose size follows the breakdown voltage (the lead's capacitance
// discharging through the plug). Negative-going for a clamp put on with its
// arrow towards the plug.
double clampVolts(const Spark& spark, double dtS, double voltsPerKV);

}  // namespace sim
