// The instrument's input ranges and the tables that turn its raw codes into
// corrected codes and reference voltages.
//
// Codes run against the voltage: code 0 is the top of a range, 255 its
// bottom. Bounds are hundredths of a volt.
//
//   code    0 ........................ 255
//   volts   top / 100 ............ bottom / 100
//
// The tables are globals because the instrument side fills them, the channel
// table offers them, the live modes convert with them and the calibration
// window rebuilds them, all on the GUI thread.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kMaxRanges = 11;
constexpr int kInputLines = 8;

struct RangeDescriptors {
  uint16_t version = 0;  // descriptor version of the instrument (x 100)
  uint16_t build = 0;
  uint8_t count = 0;  // ranges described, at most kMaxRanges; 0 = none
  std::array<int32_t, kMaxRanges> bottoms{};  // hundredths of a volt
  std::array<int32_t, kMaxRanges> tops{};     // hundredths of a volt
  // availability[range][line - 1] is 1 when the range can be used on the line.
  std::array<std::array<uint8_t, kInputLines>, kMaxRanges> availability{};

  // Bounds of a range; {0, 0} for an index outside the table, so that a
  // stray range value converts to nothing rather than reading past it.
  int32_t Bottom(int range) const;
  int32_t Top(int range) const;
  bool available(int range, int line) const;  // line 1..8
};

// [range 0..10][line index 0..7][raw code 0..255]
using CodeTableArray = std::array<std::array<std::array<uint8_t, 256>, kInputLines>, kMaxRanges>;
using VoltageTableArray = std::array<std::array<std::array<float, 256>, kInputLines>, kMaxRanges>;

// All zero until an instrument or the guided demonstration fills them.
extern RangeDescriptors RangeTable;
extern CodeTableArray CodeTable;        // corrected code of every raw code
extern VoltageTableArray VoltageTable;  // reference volts of every raw code

// Nominal voltage of code k (0..255) in a range with bounds B, T
// (hundredths): the value of a raw sample, as every channel computes it.
double voltageOfCode(int32_t bottom, int32_t top, int code);
// Nominal code of a voltage, rounded to the nearest integer with ties to the
// even neighbour, not clamped: 7.5 V in 0..15 V is 127.5 and gives 128. A
// range whose bounds are equal has no slope and gives 0.
int codeOfVoltage(int32_t bottom, int32_t top, double volts);

// The range a channel-table line uses (column 2 of its row).
using RangeOfLine = std::function<int(int line)>;

// Level code for live input on line 1..8. Callers clamp the voltage into the
// range first, so the result lies in 0..255.
int levelCodeByLine(int line, double volts, const RangeOfLine& rangeOfLine,
                    const RangeDescriptors& table = RangeTable);
// Level code for replay, from a recorded channel's MinValue and MaxValue; a
// result above 255 becomes 255.
int levelCodeByBounds(int32_t minValue, int32_t maxValue, double volts);

// Code table entry for a raw instrument sample; 0 outside the table.
uint8_t convertCode(int range, int lineIndex, uint8_t raw, const CodeTableArray& table = CodeTable);

// Empties the range table and both conversion tables (instrument released,
// demonstration over).
void clearRangeTables();

// Caption of a range from its bounds in hundredths: "0..15" for whole volts,
// "-1.50..1.50" otherwise (always a full stop, whatever the locale).
std::string rangeCaption(int32_t bottom, int32_t top);
// Captions of the filled ranges; the rest stay empty.
std::array<std::string, kMaxRanges> buildRangeCaptions(const RangeDescriptors& table);
