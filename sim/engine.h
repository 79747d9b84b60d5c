// The engine's motion: what speed the driver and the idle control ask for at
// each moment (SpeedModel), and the crank angle over time that follows from
// it (EngineTimeline).
//
// Crank angles are absolute degrees: 0 is cylinder 1's firing top dead
// centre of the first cycle, every engine cycle is 720 degrees (four
// strokes), and cycle k starts at 720 k with cylinder 1's firing TDC.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// One blip of the throttle: the speed climbs to peakRpm in riseS, stays for
// holdS, and falls back to idle in about fallS after the throttle closes.
struct RevUp {
  double startS;
  double riseS;
  double holdS;
  double fallS;
  double peakRpm;
};

struct SpeedPlan {
  double idleRpm = 800;
  double idleWanderRpm = 10;   // slow hunting of the idle control
  double cycleJitter = 0.006;  // relative speed scatter from one cycle to the next
  std::vector<RevUp> revUps;
};

// The engine's state that the control units react to.
struct OperatingPoint {
  double rpm;        // the speed the engine is heading for
  double throttle;   // 0 closed .. 1 wide open
  double load;       // manifold filling, 0..1 (about 0.3 at idle)
  bool fuelCut;      // closed throttle well above idle: no injection
  bool enrichment;   // throttle just opened: richer mixture, longer pulses
};

class SpeedModel {
 public:
  SpeedModel(SpeedPlan plan, uint64_t seed);
  OperatingPoint at(double tS) const;
  const SpeedPlan& plan() const { return plan_; }

 private:
  double revUpRpm(const RevUp& r, double u) const;
  double revUpThrottle(const RevUp& r, double u) const;

  SpeedPlan plan_;
  double wanderPhase1_;
  double wanderPhase2_;
};

class EngineTimeline {
 public:
  // Within a cycle the crank speed changes linearly in time from
  // startDegPerS to endDegPerS, so angle and time convert in closed form.
  struct Cycle {
    double startS;
    double durationS;
    double startDegPerS;
    double endDegPerS;
  };

  // Cycles covering fromS..toS; the first starts a seed-chosen part of a
  // cycle before fromS, so recordings do not all begin at the same angle.
  EngineTimeline(const SpeedModel& speed, uint64_t seed, double fromS, double toS);

  const std::vector<Cycle>& cycles() const { return cycles_; }
  double crankDegAt(double tS) const;
  double degPerSecondAt(double tS) const;
  double timeAtCrankDeg(double crankDeg) const;
  // Cycle whose span holds tS (clamped to the first and last).
  size_t cycleAt(double tS) const;
  // Average speed of cycle k in revolutions per minute.
  double cycleRpm(size_t k) const { return 120.0 / cycles_[k].durationS; }

  // Sequential lookups: frames are rendered in order, so the cycle of the
  // previous call is the best first guess.
  class Cursor {
   public:
    explicit Cursor(const EngineTimeline& timeline) : timeline_(&timeline) {}
    double crankDegAt(double tS);
    double degPerSecondAt(double tS);

   private:
    void seek(double tS);
    const EngineTimeline* timeline_;
    size_t index_ = 0;
  };

 private:
  std::vector<Cycle> cycles_;
};

}  // namespace sim
