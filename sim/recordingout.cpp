#include "sim/recordingout.h"

#include "recording/compressedwriter.h"
#include "recording/cp1251.h"

namespace sim {
namespace {
// One writer block at a time: memory stays bounded for any length.
constexpr size_t kFramesPerPass = size_t(kStandardSamplesPerBlock);
}  // namespace

std::vector<ChannelDescriptor> storedDescriptors(const Synthesis& synthesis) {
  std::vector<ChannelDescriptor> out;
  for (const ChannelSpec& spec : synthesis.channels()) {
    ChannelDescriptor d;
    d.id = spec.id;
    d.name = cp1251::fromUtf8(spec.name);
    d.rangeCode = spec.range.code;
    d.minValue = spec.range.bottomHundredths;
    d.maxValue = spec.range.topHundredths;
    d.typeCode = spec.typeCode;
    d.traceMode = spec.traceMode;
    d.units = cp1251::fromUtf8(spec.units);
    d.scale = defaultScale(spec.range);
    d.comment = cp1251::fromUtf8(spec.comment);
    out.push_back(std::move(d));
  }
  return out;
}

void writeRecording(Synthesis& synthesis, const std::string& path) {
  const size_t channels = synthesis.channels().size();
  CompressedRecordingWriter::Setup setup;
  setup.channels = storedDescriptors(synthesis);
  setup.totalRate = int32_t(synthesis.frameRate()) * int32_t(channels);
  setup.frameCount = uint64_t(synthesis.frameCount() - synthesis.nextFrame());
  CompressedRecordingWriter writer(path, std::move(setup));
  std::vector<uint8_t> block(kFramesPerPass * channels);
  while (size_t frames = synthesis.render(block.data(), kFramesPerPass)) writer.appendFrames(block.data(), frames * channels);
  writer.finish();
}

}  // namespace sim
