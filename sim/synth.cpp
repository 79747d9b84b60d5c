#include "sim/synth.h"

#include <algorithm>
#include <string>

#include "sim/ignitionsources.h"

namespace sim {

double defaultScale(const InputRange& range) {
  const int divisions = range.code == 0 ? 6 : 5;
  return (range.topHundredths - range.bottomHundredths) / (100.0 * divisions);
}

Synthesis::Synthesis(std::string scenario, uint64_t seed, std::unique_ptr<EnginePlan> plan)
    : seed_(seed), plan_(std::move(plan)) {
  truth_.scenario = std::move(scenario);
  truth_.seed = seed;
  truth_.frameRate = plan_->frameRate;
  truth_.frameCount = plan_->frameCount;
  truth_.cylinders = plan_->config.cylinders;
  truth_.firingOrder = plan_->config.firingOrder;
  truth_.ignition = plan_->config.ignition == IgnitionSystem::Distributor ? "distributor" : "wasted-spark";
}

void Synthesis::addChannel(ChannelSpec spec, std::unique_ptr<SignalSource> source) {
  truth_.channels.push_back({spec.id, spec.signal, spec.name, spec.range, spec.typeCode});
  lanes_.push_back({std::move(source), Rng(seed_, "noise." + std::to_string(spec.id)), {}, 0});
  specs_.push_back(std::move(spec));
}

void Synthesis::seal() {
  for (size_t lane = 0; lane < lanes_.size(); ++lane) scheduleSpikes(lane);
  listEngineEvents();
}

void Synthesis::scheduleSpikes(size_t lane) {
  const NoiseSpec& noise = specs_[lane].noise;
  if (noise.spikesPerSecond <= 0) return;
  Lane& l = lanes_[lane];
  Rng rng(seed_, "spikes." + std::to_string(specs_[lane].id));
  const double endS = plan_->secondsOf(plan_->frameCount);
  for (double t = rng.exponential(noise.spikesPerSecond); t < endS; t += rng.exponential(noise.spikesPerSecond)) {
    const int64_t frame = frameAtOrAfter(t, plan_->frameRate);
    const int size = rng.integer(noise.spikeMinCodes, noise.spikeMaxCodes);
    const int sign = noise.spikeDirection != 0 ? noise.spikeDirection : (rng.uniform() < 0.5 ? -1 : 1);
    if (frame >= plan_->frameCount || !l.source->spikeAllowedAt(frame)) continue;
    if (!l.spikes.empty() && l.spikes.back().frame == frame) continue;
    l.spikes.push_back({specs_[lane].id, frame, sign * size});
  }
  truth_.spikes.insert(truth_.spikes.end(), l.spikes.begin(), l.spikes.end());
}

void Synthesis::listEngineEvents() {
  const double battery = plan_->config.batteryVolts;
  for (const CycleMark& c : plan_->cycles)
    if (truth_.inside(c.frame)) truth_.cycles.push_back(c);
  for (const Spark& s : plan_->sparks) {
    if (!truth_.inside(s.frame)) continue;
    SparkTruth t{s, {}, 0, primaryPeakVolts(s, battery), primaryBurnVolts(s, battery)};
    for (size_t lane = 0; lane < lanes_.size(); ++lane) {
      const int shown = lanes_[lane].source->showsSpark(s);
      if (shown == 0) continue;
      t.channels.push_back(specs_[lane].id);
      if (specs_[lane].signal == "secondary" && t.polarity == 0) t.polarity = shown;
    }
    if (!t.channels.empty()) truth_.sparks.push_back(std::move(t));
  }
  for (const Injection& i : plan_->injections) {
    if (!truth_.inside(i.startFrame)) continue;
    InjectionTruth t{i, {}};
    for (size_t lane = 0; lane < lanes_.size(); ++lane)
      if (lanes_[lane].source->showsInjection(i)) t.channels.push_back(specs_[lane].id);
    if (!t.channels.empty()) truth_.injections.push_back(std::move(t));
  }
}

double Synthesis::laneVolts(size_t c, int64_t frame, int& spikeShift) {
  Lane& lane = lanes_[c];
  const NoiseSpec& noise = specs_[c].noise;
  double volts = lane.source->volts(frame);
  if (noise.sigmaVolts > 0) volts += noise.sigmaVolts * lane.noise.noise();
  spikeShift = 0;
  if (lane.nextSpike < lane.spikes.size() && lane.spikes[lane.nextSpike].frame == frame)
    spikeShift = lane.spikes[lane.nextSpike++].codeShift;
  return volts;
}

template <typename Sample>
size_t Synthesis::renderFrames(size_t maxFrames, Sample&& put) {
  const size_t n = lanes_.size();
  const size_t frames = size_t(std::min<int64_t>(int64_t(maxFrames), plan_->frameCount - nextFrame_));
  for (size_t k = 0; k < frames; ++k) {
    const int64_t frame = nextFrame_ + int64_t(k);
    for (size_t c = 0; c < n; ++c) {
      int spikeShift = 0;
      const double volts = laneVolts(c, frame, spikeShift);
      put(k * n + c, specs_[c].range, volts, spikeShift);
    }
  }
  nextFrame_ += int64_t(frames);
  return frames;
}

size_t Synthesis::render(uint8_t* dest, size_t maxFrames) {
  return renderFrames(maxFrames, [dest](size_t at, const InputRange& range, double volts, int spikeShift) {
    int code = codeOfVolts(range, volts);
    if (spikeShift != 0) code = std::clamp(code + spikeShift, 0, 255);
    dest[at] = uint8_t(code);
  });
}

size_t Synthesis::renderVolts(double* dest, size_t maxFrames) {
  return renderFrames(maxFrames, [dest](size_t at, const InputRange& range, double volts, int spikeShift) {
    // Codes run against the voltage: a spike that raises the code lowers it.
    dest[at] = volts - spikeShift * voltsPerCode(range);
  });
}

}  // namespace sim
