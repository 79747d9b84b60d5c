// A recording made by the synthesiser, written to a scratch folder and shown
// in a view model, with the synthesiser's truth beside it.
#pragma once
#include <string>

#include "sim/recordingout.h"
#include "sim/scenarios.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

// Writes the scenario's recording to path and returns its truth.
inline sim::Truth writeSynthesised(const std::string& scenario, double seconds, const std::string& path,
                                   uint64_t seed = 1) {
  auto synthesis = sim::synthesise(scenario, {seconds, seed});
  sim::Truth truth = synthesis->truth();
  sim::writeRecording(*synthesis, path);
  return truth;
}

struct SynthesisedRecording {
  SynthesisedRecording(const std::string& scenario, double seconds, uint64_t seed = 1)
      : path(dir.file(scenario + ".osd")), truth(writeSynthesised(scenario, seconds, path, seed)) {
    view.readRecording(path, kShowRecording);
  }
  TempDir dir;
  std::string path;
  sim::Truth truth;
  OscModel view;
};
