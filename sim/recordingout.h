// Writes a synthesised recording through the core's compressed writer
// (version 251). The only file-touching part of the synthesiser.
#pragma once
#include <string>
#include <vector>

#include "recording/recformat.h"
#include "sim/synth.h"

namespace sim {

// The channel descriptors as the recording stores them (texts in CP1251).
std::vector<ChannelDescriptor> storedDescriptors(const Synthesis& synthesis);

// Renders the remaining frames into path. Throws RecordingError.
void writeRecording(Synthesis& synthesis, const std::string& path);

}  // namespace sim
