// A two-level signal from a list of windows in frames: Hall sensors,
// reference and trigger signals. The window's first frame already shows the
// active level, so event frames in the truth are exactly where a level
// search finds them.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/signal.h"

namespace sim {

struct FrameWindow {
  int64_t startFrame;  // first frame at the active level
  int64_t endFrame;    // first frame back at the idle level
};

class WindowTrain : public SignalSource {
 public:
  WindowTrain(std::vector<FrameWindow> windows, double idleVolts, double activeVolts)
      : windows_(std::move(windows)), idleVolts_(idleVolts), activeVolts_(activeVolts) {}

  double volts(int64_t frame) override {
    while (next_ < windows_.size() && windows_[next_].endFrame <= frame) ++next_;
    const bool active = next_ < windows_.size() && windows_[next_].startFrame <= frame;
    return active ? activeVolts_ : idleVolts_;
  }
  const std::vector<FrameWindow>& windows() const { return windows_; }

 private:
  std::vector<FrameWindow> windows_;
  double idleVolts_;
  double activeVolts_;
  size_t next_ = 0;
};

}  // namespace sim
