// A recording made by the synthesiser, written to a scratch folder and shown
// in a view model, with the synthesiser's truth beside it.
#pragma once
#include <string>

#include "sim/recordingout.h"
#include "sim/scenarios.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

struct SynthesisedRecording {
  SynthesisedRecording(const std::string& scenario, double seconds, uint64_t seed = 1) {
    auto synthesis = sim::synthesise(scenario, {seconds, seed});
    truth = synthesis->truth();
    path = dir.file(scenario + ".osd");
    sim::writeRecording(*synthesis, path);
    view.ReadRecording(path, kShowRecording);
  }
  TempDir dir;
  std::string path;
  sim::Truth truth;
  OscModel view;
};
