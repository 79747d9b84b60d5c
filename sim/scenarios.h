// The scenarios the synthesiser knows: an engine, its probes and how long
// to record. Four of them make the guided demonstration's recordings.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/synth.h"

namespace sim {

struct ScenarioInfo {
  std::string name;
  std::string summary;  // one line
  double defaultSeconds;
};

const std::vector<ScenarioInfo>& scenarioList();

struct SynthOptions {
  double seconds = 0;  // 0: the scenario's own length
  uint64_t seed = 1;
  // Samples per second per channel; 0: the scenario's own. At least 1.
  double frameRate = 0;
};

// Throws std::invalid_argument for an unknown scenario, a length that is
// not positive or a rate below one frame a second.
std::unique_ptr<Synthesis> synthesise(const std::string& scenario, const SynthOptions& options);

}  // namespace sim
