/*
 * Maps raw bytes to trace rows and to values: raw 0 gives MaxValue/100 and row TraceHeight (row 0
 * when Inverted).
 */
#include "recording/channels.h"

void TChannelRecord::rebuildYLookup() {
  for (int r = 0; r < 256; ++r)
    YLookup[r] = int32_t(Inverted ? int64_t(r) * TraceHeight / 255 : int64_t(TraceHeight) * (255 - r) / 255);
}

long double valueOfRaw(uint8_t raw, int32_t minValue, int32_t maxValue) {
  return (long double)maxValue / 100 - ((long double)maxValue - minValue) / 25500 * raw;
}
