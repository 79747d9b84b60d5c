#include "recording/summary.h"

#include <algorithm>

#include "recording/frameminmax.h"
#include "recording/samplestore.h"

MinMaxSummary::MinMaxSummary(int channels, int64_t frames) : channels_(std::max(channels, 1)), frames_(frames) {
  Level base;
  base.cells = (frames + kCellFrames - 1) / kCellFrames;
  base.mins.assign(size_t(base.cells * channels_), 255);
  base.maxs.assign(size_t(base.cells * channels_), 0);
  levels_.push_back(std::move(base));
}

void MinMaxSummary::add(const uint8_t* frames, int64_t count) {
  count = std::min(count, frames_ - added_);
  Level& base = levels_[0];
  for (int64_t f = 0; f < count;) {
    const int64_t cell = (added_ + f) / kCellFrames;
    const int64_t run = std::min(count - f, (cell + 1) * kCellFrames - (added_ + f));
    uint8_t* mins = &base.mins[size_t(cell * channels_)];
    uint8_t* maxs = &base.maxs[size_t(cell * channels_)];
    frameMinMax(frames + f * channels_, run, channels_, mins, maxs);
    f += run;
  }
  added_ += count;
}

void MinMaxSummary::finish() {
  while (levels_.back().cells > kFanOut) {
    const Level& below = levels_.back();
    Level up;
    up.cells = (below.cells + kFanOut - 1) / kFanOut;
    up.mins.assign(size_t(up.cells * channels_), 255);
    up.maxs.assign(size_t(up.cells * channels_), 0);
    for (int64_t c = 0; c < below.cells; ++c)
      for (int k = 0; k < channels_; ++k) {
        const size_t from = size_t(c * channels_ + k), to = size_t(c / kFanOut * channels_ + k);
        up.mins[to] = std::min(up.mins[to], below.mins[from]);
        up.maxs[to] = std::max(up.maxs[to], below.maxs[from]);
      }
    levels_.push_back(std::move(up));
  }
  complete_ = added_ == frames_;
}

void MinMaxSummary::widen(int k, int64_t first, int64_t end, uint8_t& min, uint8_t& max) const {
  widenLevel(0, k, std::max<int64_t>(first, 0), std::min(end, cells()), min, max);
}

// The cells of this level left and right of the whole cells of the next
// level, then those whole cells one level up.
void MinMaxSummary::widenLevel(size_t level, int k, int64_t first, int64_t end, uint8_t& min, uint8_t& max) const {
  const Level& l = levels_[level];
  int64_t upFirst = first, upEnd = first;
  if (level + 1 < levels_.size()) {
    upFirst = (first + kFanOut - 1) / kFanOut;
    upEnd = end / kFanOut;
  }
  if (upEnd <= upFirst) {
    for (int64_t c = first; c < end; ++c) {
      min = std::min(min, l.mins[size_t(c * channels_ + k)]);
      max = std::max(max, l.maxs[size_t(c * channels_ + k)]);
    }
    return;
  }
  for (int64_t c = first; c < upFirst * kFanOut; ++c) {
    min = std::min(min, l.mins[size_t(c * channels_ + k)]);
    max = std::max(max, l.maxs[size_t(c * channels_ + k)]);
  }
  for (int64_t c = upEnd * kFanOut; c < end; ++c) {
    min = std::min(min, l.mins[size_t(c * channels_ + k)]);
    max = std::max(max, l.maxs[size_t(c * channels_ + k)]);
  }
  widenLevel(level + 1, k, upFirst, upEnd, min, max);
}

std::shared_ptr<MinMaxSummary> buildSummary(const std::string& path, const std::atomic<bool>& cancel,
                                            std::atomic<int>& progress) {
  progress = 0;
  try {
    SampleStore store;
    store.open(path);
    // The builder reads each block once: keeping them would only cost memory.
    store.decodedBlocks().setCapacity(0);
    auto summary = std::make_shared<MinMaxSummary>(store.channelCount(), int64_t(store.filelen()));
    store.onBadBlock = [&summary](int64_t block) { summary->badBlocks.push_back(block); };
    store.seekToBlock(0);
    const int64_t total = std::max<int64_t>(1, store.filelen());
    int64_t done = 0;
    for (int64_t bytes; !cancel && (bytes = store.readNextDisplayBlock()) > 0;) {
      const int64_t count = bytes / std::max(1, store.channelCount());
      summary->add(store.displayBuffer(), count);
      done += count;
      progress = int(std::min<int64_t>(1000, done * 1000 / total));
    }
    if (cancel) return nullptr;
    summary->finish();
    progress = 1000;
    return summary->complete() ? summary : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}
