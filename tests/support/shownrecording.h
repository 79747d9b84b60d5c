// Small recordings written in a test and shown in a view model, for the
// analysis that reads samples through the view (crossing search, decoders).
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

// A recording of version 0: every block carries its own rate before it and
// the block size is free, so block boundaries can fall anywhere in a short
// test. channels[k] holds the samples of channel id k + 1. (Channels with
// type codes: tests/support/typedrecording.h.)
inline void writeRecording(const std::string& path, const std::vector<std::vector<uint8_t>>& channels,
                           int32_t rate, int32_t framesPerBlock) {
  const size_t frameCount = channels[0].size();
  RecBytes b;
  b.u8(uint8_t(channels.size()));
  for (size_t k = 0; k < channels.size(); ++k) b.descriptor(0, uint8_t(k + 1), "c", 1, 0, 1500, 9, "");
  b.i32(framesPerBlock).i32(int32_t(frameCount));
  for (size_t first = 0; first < frameCount; first += size_t(framesPerBlock)) {
    b.i32(rate);
    for (size_t f = first; f < std::min(frameCount, first + size_t(framesPerBlock)); ++f)
      for (const auto& samples : channels) b.u8(samples[f]);
  }
  writeBytes(path, b.bytes);
}

// A recording shown in a view.
struct ShownRecording {
  ShownRecording(const std::vector<std::vector<uint8_t>>& channels, int32_t rate = 10000,
                 int32_t framesPerBlock = 1000) {
    writeRecording(dir.file("r.osd"), channels, rate, framesPerBlock);
    view.readRecording(dir.file("r.osd"), kShowRecording);
  }
  TempDir dir;
  OscModel view;
};
