// A channel's analogue signal: volts at the instrument's input for each
// frame. Sources are asked for frames in increasing order, so they keep
// cursors into their event lists and may hold filter state.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/engineplan.h"
#include "sim/ignitionshapes.h"

namespace sim {

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  virtual double volts(int64_t frame) = 0;

  // Where a one-sample spike could be taken for an event that the analysis
  // looks for (a spark, a sync edge), the source refuses it.
  virtual bool spikeAllowedAt(int64_t frame) const {
    (void)frame;
    return true;
  }
  // How the channel shows a spark: 0 not at all, otherwise the sign of its
  // pulse (the firing direction of a secondary pickup).
  virtual int showsSpark(const Spark& spark) const {
    (void)spark;
    return 0;
  }
  virtual bool showsInjection(const Injection& injection) const {
    (void)injection;
    return false;
  }
};

// The sparks one sensor sees, in frame order, with their shapes summed where
// they overlap (the dwell of one cylinder can start during the ringing of
// the one before at high speed).
class SparkTrack {
 public:
  SparkTrack(const EnginePlan& plan, std::vector<const Spark*> sparks);

  template <typename Shape>
  double sum(int64_t frame, Shape&& shape) {
    while (first_ < sparks_.size() && sparks_[first_]->frame + tailFrames_ < frame) ++first_;
    double total = 0;
    for (size_t k = first_; k < sparks_.size() && sparks_[k]->frame - leadFrames_ <= frame; ++k)
      total += shape(*sparks_[k], double(frame - sparks_[k]->frame) / frameRate_);
    return total;
  }
  // True when a spark of the track lies between beforeS before and afterS
  // after the frame (its burn included when afterS covers it).
  bool near(int64_t frame, double beforeS, double afterS) const;
  const std::vector<const Spark*>& sparks() const { return sparks_; }

 private:
  std::vector<const Spark*> sparks_;
  double frameRate_;
  int64_t leadFrames_ = 0;
  int64_t tailFrames_ = 0;
  size_t first_ = 0;
};

// The sparks of a plan that satisfy `wanted`, in frame order.
template <typename Pred>
std::vector<const Spark*> sparksWhere(const EnginePlan& plan, Pred&& wanted) {
  std::vector<const Spark*> out;
  for (const Spark& s : plan.sparks)
    if (wanted(s)) out.push_back(&s);
  return out;
}

}  // namespace sim
