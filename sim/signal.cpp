#include "sim/signal.h"

#include <algorithm>
#include <cmath>

namespace sim {

SparkTrack::SparkTrack(const EnginePlan& plan, std::vector<const Spark*> sparks)
    : sparks_(std::move(sparks)), frameRate_(plan.frameRate) {
  double leadS = 0;
  double tailS = 0;
  for (const Spark* s : sparks_) {
    leadS = std::max(leadS, sparkLeadS(*s));
    tailS = std::max(tailS, sparkTailS(*s));
  }
  leadFrames_ = int64_t(std::ceil(leadS * frameRate_)) + 1;
  tailFrames_ = int64_t(std::ceil(tailS * frameRate_)) + 1;
}

bool SparkTrack::near(int64_t frame, double beforeS, double afterS) const {
  const int64_t from = frame - int64_t(std::ceil(afterS * frameRate_));
  const int64_t to = frame + int64_t(std::ceil(beforeS * frameRate_));
  auto it = std::lower_bound(sparks_.begin(), sparks_.end(), from,
                             [](const Spark* s, int64_t f) { return s->frame < f; });
  for (; it != sparks_.end() && (*it)->frame <= to; ++it)
    if ((*it)->fired()) return true;
  return false;
}

}  // namespace sim
