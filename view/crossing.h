// The crossing search: where the raw samples of one stored channel cross a
// level between two frames. The pulse readout, the meter, the pulse-timing
// and engine functions, the pressure analysis and the serial decoder all
// count and time edges through it, so it runs on every redraw over whole
// screens of frames.
#pragma once
#include <cstdint>
#include <vector>

class OscModel;

// Flag bits. Edges are named by the voltage, as the user sees them: raw 0 is
// the top of the input range, so a voltage rising through a level is a raw
// code falling through it.
constexpr uint8_t kCrossRecordFrame = 0x01;           // list the frame (pulse mode: the pulse start)
constexpr uint8_t kCrossRecordInterval = 0x02;        // list the interval since the previous crossing
constexpr uint8_t kCrossVoltageRises = 0x04;          // raw: previous >= level, current < level
constexpr uint8_t kCrossVoltageFalls = 0x08;          // raw: previous <= level, current > level
constexpr uint8_t kCrossFiltered = 0x10;              // read through the spike filter
constexpr uint8_t kCrossPulse = 0x20;                 // whole pulses; needs both edges as well
constexpr uint8_t kCrossSkipFirstVoltageFall = 0x40;  // the first fall only starts the timing
constexpr uint8_t kCrossSkipFirstVoltageRise = 0x80;  // likewise for the first rise
// Pulse mode is on only when all three of these bits are set.
constexpr uint8_t kCrossPulseMode = kCrossVoltageRises | kCrossVoltageFalls | kCrossPulse;

// Searches frames from..to (swapped when to < from) of the channel at list
// position `channel` (also its byte index in a frame) for crossings of raw
// `level` (255 - level on a channel shown inverted).
//
// count, in: one more than the number of crossings to record (0 = record
// nothing); out: the crossings counted, minus one, never below 0. The list
// receives, per recorded crossing, its frame and/or its interval in 10 us,
// appended in that order; in pulse mode one entry pair per pulse (start,
// width). Returns count > 0.
//
// Intervals are (i - j) x 100000 / freq, rounded to the nearest integer, ties
// to the even one.
bool crossingSearch(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t& count,
                    std::vector<int32_t>* list, uint8_t channel, uint8_t level);

// The level argument under which the search compares with raw code `code`
// on the channel at list position `channel`. The search mirrors the level
// of a channel shown inverted; a level picked as a raw code (a line drawn at
// the code's height) must be mirrored first, or the search looks at the
// mirror image of the line.
uint8_t levelForCode(const OscModel& view, uint8_t channel, uint8_t code);

// The same search, with each interval listed as the bit pattern of a
// single-precision float, not rounded: the serial decoder needs the
// fractions of a bit time. Frames and pulse starts stay integers.
bool crossingSearchFloat(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t& count,
                         std::vector<int32_t>* list, uint8_t channel, uint8_t level);

// An interval of `frames` frames at `freq` frames per second, in 10 us:
// rounded half to even as the integer search stores it, and as the float
// search stores it. A view without a time base (freq <= 0) gives 0.
int32_t crossingInterval(uint64_t frames, int32_t freq);
int32_t crossingIntervalFloatBits(uint64_t frames, int32_t freq);
