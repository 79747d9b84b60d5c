#include "view/sampleruns.h"

#include <algorithm>
#include <climits>

#include "view/oscmodel.h"

namespace {

constexpr uint64_t kEndless = UINT64_MAX / 2;

}  // namespace

SampleRunReader::SampleRunReader(OscModel& model, uint8_t channel, bool filtered)
    : model_(model), channel_(channel), filtered_(filtered) {}

SampleRun SampleRunReader::runFrom(uint64_t frame) {
  if (model_.showingLive() && model_.LiveBuffer) return fromLive(frame);
  return fromStore(frame);
}

// A save-buffer block at a time; the block's frames past its data read 0.
SampleRun SampleRunReader::fromStore(uint64_t frame) {
  SampleStore& store = model_.store;
  const int64_t framesPerBlock = store.samplesPerBlock();
  const int frameBytes = store.channelCount();
  if (channel_ >= frameBytes || framesPerBlock <= 0 || !store.fileKeptOpen()) return {nullptr, 1, kEndless, 0};
  const uint64_t perBlock = uint64_t(framesPerBlock);
  const uint64_t block = frame / perBlock;
  const uint64_t blockFirst = block * perBlock;
  const uint64_t blockEnd = blockFirst + perBlock;
  const int64_t bytes = store.loadSaveBlock(int64_t(block), filtered_);
  const uint64_t framesWithByte = bytes > channel_ ? uint64_t(bytes - channel_ - 1) / uint64_t(frameBytes) + 1 : 0;
  const uint64_t dataEnd = std::min(blockEnd, blockFirst + framesWithByte);
  if (frame < dataEnd)
    return {store.saveBuffer() + (frame - blockFirst) * uint64_t(frameBytes) + channel_, size_t(frameBytes),
            dataEnd - frame, 0};
  return {nullptr, 1, blockEnd - frame, 0};
}

// The frames a live view holds, in order or around the rolling strip's
// ring; before the first held frame and after the last they read 0.
SampleRun SampleRunReader::fromLive(uint64_t frame) const {
  if (channel_ >= model_.storedChannelCount) return {nullptr, 1, kEndless, 0};
  int64_t run = 0;
  const uint8_t* bytes = frame <= uint64_t(INT64_MAX) ? model_.liveRun(int64_t(frame), run) : nullptr;
  if (bytes) return {bytes + channel_, size_t(model_.storedChannelCount), uint64_t(run), 0};
  const uint64_t heldFrom = model_.liveCount > 0 ? uint64_t(std::max<int64_t>(model_.liveFirst, 0)) : kEndless;
  return {nullptr, 1, frame < heldFrom ? heldFrom - frame : kEndless, 0};
}
