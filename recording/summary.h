// The extremes of a recording's channels per run of frames, so that a pass
// whose pixel columns span thousands of frames reads a few cells per column
// instead of every frame.
//
//   level 0   cells of 256 frames           min and max per cell and channel
//   level 1   cells of 256 x 16 frames      the extremes of 16 level-0 cells
//   level k   cells of 256 x 16^k frames    ... up to a level of a few cells
//
// A summary holds 2 bytes per channel per 256 frames (8 MB for a 1 GB
// recording). It is built once per file from the bytes as stored, without the
// spike filter; a block that cannot be decoded counts as the flat mid-range
// line the display shows for it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MinMaxSummary {
 public:
  static constexpr int64_t kCellFrames = 256;
  static constexpr int64_t kFanOut = 16;

  MinMaxSummary(int channels, int64_t frames);

  // Frames in order, interleaved; the builder adds the whole recording.
  void add(const uint8_t* frames, int64_t count);
  // Builds the coarser levels once every frame is added.
  void finish();
  bool complete() const { return complete_; }

  int channels() const { return channels_; }
  int64_t frames() const { return frames_; }
  int64_t cells() const { return levels_.empty() ? 0 : levels_[0].cells; }
  // The extremes of level-0 cell c (its frames c x 256 .. c x 256 + 255, as
  // far as the recording goes) of channel k.
  uint8_t cellMin(int k, int64_t c) const { return levels_[0].mins[size_t(c * channels_ + k)]; }
  uint8_t cellMax(int k, int64_t c) const { return levels_[0].maxs[size_t(c * channels_ + k)]; }
  // Widens min and max by the extremes of level-0 cells [first, end) of
  // channel k, reading the coarsest cells that fit.
  void widen(int k, int64_t first, int64_t end, uint8_t& min, uint8_t& max) const;

  // Blocks that could not be decoded while building (their frames count as
  // the flat line).
  std::vector<int64_t> badBlocks;

 private:
  struct Level {
    int64_t cells = 0;
    std::vector<uint8_t> mins, maxs;  // [cell x channels + channel]
  };
  void widenLevel(size_t level, int k, int64_t first, int64_t end, uint8_t& min, uint8_t& max) const;

  int channels_;
  int64_t frames_;
  int64_t added_ = 0;
  bool complete_ = false;
  std::vector<Level> levels_;
};

// Reads the recording at path from start to end (through its own open file,
// so that another thread may build while the view reads) and summarises it.
// progress goes from 0 to 1000 (per mille of the frames read); a set cancel
// stops the reading and gives nullptr, as does a file that cannot be read.
std::shared_ptr<MinMaxSummary> buildSummary(const std::string& path, const std::atomic<bool>& cancel,
                                            std::atomic<int>& progress);
