// Per-channel extremes of interleaved frames, 16 bytes at a time: the inner
// loop of the drawing pass and of the summary.
#pragma once
#include <cstdint>

// Lane k is byte k of every frame; mins and maxs hold frameBytes entries and
// are widened, not reset.
void frameMinMax(const uint8_t* data, int64_t frames, int frameBytes, uint8_t* mins, uint8_t* maxs);
