// Encodes a recording header in the layout of a given version: the one
// place that knows which fields each version writes.
#pragma once
#include <cstdint>
#include <vector>

#include "recording/recformat.h"

struct HeaderToWrite {
  // 0, 100, 200, 230 (channel sets), 240, 250 (uncompressed, N in a byte of
  // its own) or 251 (compressed)
  int version = kVersion240;
  std::vector<ChannelDescriptor> channels;
  std::vector<StoredMarker> markers;  // written for versions 220 and above
  int32_t samplesPerBlock = kStandardSamplesPerBlock;
  bool channelSetOnly = false;  // stop after the samples-per-block field
  uint32_t length = 0;
  int32_t totalRate = 0;  // written for versions above 100
};

// Everything up to the sample data; for version 251 up to (not including)
// the block count and index.
std::vector<uint8_t> encodeHeader(const HeaderToWrite& header);
