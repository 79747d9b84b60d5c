// What the engine and its control units do, as events with frames: every
// spark and every injection of the recording (and a little before and after
// it, so that tails reaching into the recording are drawn).
//
// Event frames are the first frame at or after the event, and every shape is
// drawn relative to that frame: the frame of a spark holds the peak of its
// breakdown spike, the first frame of an injection the driver already on.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine.h"

namespace sim {

enum class IgnitionSystem {
  Distributor,  // one coil, all plugs through the rotor
  WastedSpark,  // one coil per pair of cylinders 360 degrees apart, both plugs fire
};

enum class PlugFault {
  None,
  OpenLead,  // high breakdown, short hot burn, hard ringing
  Fouled,    // low breakdown, long cool burn
  Misfire,   // the coil does not fire at all for this spark
};
const char* faultName(PlugFault fault);

struct CylinderTraits {
  double breakdownScale = 1;  // relative to the engine's own spread
  double burnScale = 1;       // burn duration relative
  PlugFault fault = PlugFault::None;  // every spark of this plug
  double misfireChance = 0;   // per spark, on top of the fault
};

struct EngineConfig {
  int cylinders = 4;
  std::vector<int> firingOrder{1, 3, 4, 2};
  IgnitionSystem ignition = IgnitionSystem::Distributor;
  SpeedPlan speed;
  double idleAdvanceDeg = 10;
  double highAdvanceDeg = 32;     // at 3500 rpm and part load
  double idleSparkControlDeg = 2; // the idle control trades advance against speed error
  double dwellMs = 3.0;
  // Sequential injection opens this far before the cylinder's firing TDC
  // (on the closed intake valve, during the exhaust stroke).
  double injectionStartBtdcDeg = 420;
  double batteryVolts = 14.1;
  // Indexed by cylinder number - 1; missing entries are normal cylinders.
  std::vector<CylinderTraits> traits;
};

struct Spark {
  int64_t frame;          // holds the breakdown peak
  int cylinder;           // the plug that fires
  int coil;               // 1-based; the distributor's coil is 1
  bool wasted;            // exhaust-stroke partner of a wasted-spark pair
  PlugFault fault;
  double advanceDeg;      // before the compression TDC of the firing cylinder
  double breakdownKV;     // magnitude at the plug
  double burnKV;          // mean of the spark line
  double burnMs;          // breakdown to extinction
  int64_t burnEndFrame;   // first frame at or after extinction
  int64_t dwellStartFrame;
  double dwellMs;         // dwell start to spark, before snapping to frames
  double rpm;             // crank speed at the spark
  double load;
  // For wasted-spark coils: the other plug in series, which the primary
  // sees together with this one (0 for a distributor coil).
  double partnerBreakdownKV;
  double partnerBurnKV;
  // Shape details that only the drawing needs.
  double ringHz;
  double ringTauS;
  double extinctionKV;
  std::array<double, 3> turbulenceHz;
  std::array<double, 3> turbulencePhase;

  bool fired() const { return fault != PlugFault::Misfire; }
};

struct Injection {
  int cylinder;
  int64_t startFrame;  // first frame with the driver on
  int64_t endFrame;    // first frame after it, holding the closing spike
  double clampVolts;   // the driver's clamp that limits the closing spike
};

struct CycleMark {
  int64_t frame;  // first frame at or after cylinder 1's firing TDC
  double rpm;     // mean over the cycle
};

struct EnginePlan {
  EngineConfig config;
  double frameRate;  // frames (samples per channel) per second
  int64_t frameCount;
  SpeedModel speed;
  EngineTimeline timeline;
  std::vector<Spark> sparks;  // by frame; wasted-spark partners share a frame
  std::vector<Injection> injections;  // by frame
  std::vector<CycleMark> cycles;      // by frame

  double secondsOf(int64_t frame) const { return double(frame) / frameRate; }
  // Crank degrees of cylinder `cylinder`'s firing TDC in cycle k.
  double firingTdcDeg(size_t cycle, int cylinder) const;
};

EnginePlan planEngine(const EngineConfig& config, double frameRate, int64_t frameCount, uint64_t seed);

// First frame at or after tS.
int64_t frameAtOrAfter(double tS, double frameRate);

}  // namespace sim
