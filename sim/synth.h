// A synthesised recording: its channels, its truth, and its frames rendered
// block by block (memory stays bounded whatever the length). Pure: the same
// scenario and seed give the same bytes; nothing here touches files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/engineplan.h"
#include "sim/inputrange.h"
#include "sim/random.h"
#include "sim/signal.h"
#include "sim/truth.h"

namespace sim {

// Sensor noise (white, in volts at the input) and occasional one-sample
// spikes of interference, so that the spike filter has work.
struct NoiseSpec {
  double sigmaVolts = 0;
  double spikesPerSecond = 0;
  int spikeMinCodes = 15;
  int spikeMaxCodes = 45;
  // +1: spikes raise the code (the voltage dips), -1: lower it, 0: either.
  int spikeDirection = 0;
};

struct ChannelSpec {
  uint8_t id;
  std::string signal;   // kind of signal, named in the truth
  std::string name;     // UTF-8; stored as CP1251
  std::string units;
  std::string comment;
  InputRange range;
  int32_t typeCode;
  uint8_t traceMode = 0;  // 1 = column average, for slow sensors
  NoiseSpec noise;
};

// Units per grid division, as the program divides a range: 6 divisions for
// range code 0, 5 for the others.
double defaultScale(const InputRange& range);

class Synthesis {
 public:
  Synthesis(std::string scenario, uint64_t seed, std::unique_ptr<EnginePlan> plan);

  const EnginePlan& plan() const { return *plan_; }
  // Building: channels in frame order, then extra truth, then seal().
  void addChannel(ChannelSpec spec, std::unique_ptr<SignalSource> source);
  Truth& truthToFill() { return truth_; }
  // Draws the spikes and lists the engine's events in the truth.
  void seal();

  double frameRate() const { return plan_->frameRate; }
  int64_t frameCount() const { return plan_->frameCount; }
  const std::vector<ChannelSpec>& channels() const { return specs_; }
  const Truth& truth() const { return truth_; }

  // Renders up to maxFrames further frames into dest (channel bytes
  // interleaved in channel order); returns the frames written, 0 at the end.
  size_t render(uint8_t* dest, size_t maxFrames);
  // The same frames before the quantiser: volts at each input, noise
  // included, a spike as the voltage step of its code shift in the
  // channel's own range. For an instrument that digitises them itself.
  size_t renderVolts(double* dest, size_t maxFrames);
  int64_t nextFrame() const { return nextFrame_; }

 private:
  struct Lane {
    std::unique_ptr<SignalSource> source;
    Rng noise;
    std::vector<SpikeTruth> spikes;
    size_t nextSpike = 0;
  };
  void scheduleSpikes(size_t lane);
  // Lane c's volts at `frame` (noise included) and the code shift of a
  // spike there (0 when none). Frames are asked in increasing order.
  double laneVolts(size_t c, int64_t frame, int& spikeShift);
  template <typename Sample>
  size_t renderFrames(size_t maxFrames, Sample&& put);
  void listEngineEvents();

  uint64_t seed_;
  std::unique_ptr<EnginePlan> plan_;
  std::vector<ChannelSpec> specs_;
  std::vector<Lane> lanes_;
  Truth truth_;
  int64_t nextFrame_ = 0;
};

}  // namespace sim
