// A small uncompressed recording (version 240) whose channels carry type
// codes and ranges, for the tests of the functions that look for channels
// by type. Each channel's samples are given whole.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

struct TypedChannel {
  uint8_t id;
  int32_t type = 9;
  std::vector<uint8_t> samples;
  int32_t minValue = 0;     // hundredths
  int32_t maxValue = 1500;
};

inline void writeTypedRecording(const std::string& path, const std::vector<TypedChannel>& channels,
                                int32_t ratePerChannel, int32_t framesPerBlock = 100000) {
  const size_t n = channels.size();
  const size_t frames = channels.empty() ? 0 : channels[0].samples.size();
  RecBytes b;
  b.u8(uint8_t(240 + n));
  for (const TypedChannel& c : channels)
    b.descriptor(240, c.id, "c" + std::to_string(c.id), 1, c.minValue, c.maxValue, c.type, "", "V",
                 (c.maxValue - c.minValue) / 500.0);
  b.u8(0);  // no markers
  b.i32(framesPerBlock).i32(int32_t(frames)).i32(ratePerChannel * int32_t(n));
  for (size_t f = 0; f < frames; ++f)
    for (const TypedChannel& c : channels) b.u8(c.samples[f]);
  writeBytes(path, b.bytes);
}

// Runs of equal samples: {{100, 3}, {200, 5}} is 100 100 100 200 200 200 200 200.
inline std::vector<uint8_t> sampleRuns(std::initializer_list<std::pair<uint8_t, int>> parts) {
  std::vector<uint8_t> samples;
  for (auto [value, length] : parts) samples.insert(samples.end(), size_t(length), value);
  return samples;
}

// A square wave: `low` frames at lowCode, then `high` frames at highCode,
// repeated over `frames` frames, starting `phase` frames into a period.
inline std::vector<uint8_t> squareWave(size_t frames, int low, int high, uint8_t lowCode, uint8_t highCode,
                                       int phase = 0) {
  std::vector<uint8_t> samples(frames);
  for (size_t f = 0; f < frames; ++f) samples[f] = int((f + size_t(phase)) % size_t(low + high)) < low ? lowCode : highCode;
  return samples;
}
