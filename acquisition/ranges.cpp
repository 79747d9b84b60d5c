/*
 * Converts voltages to and from 8-bit sample codes using the bounds of each input range, which are
 * kept in hundredths of a volt in the global range table. Lookups by range index or line return 0
 * or false for indices out of bounds instead of reading the tables. Range captions are built from
 * the same bounds.
 */
#include "acquisition/ranges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "recording/channels.h"

RangeDescriptors RangeTable;
CodeTableArray CodeTable{};
VoltageTableArray VoltageTable{};

namespace {

bool isRange(int range) { return range >= 0 && range < kMaxRanges; }

// nearbyint in the default rounding mode rounds half to even; the clamp keeps
// an absurd voltage from overflowing the int.
int roundToEvenSaturated(double x) {
  if (!std::isfinite(x)) return 0;
  const double rounded = std::nearbyint(x);
  if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(rounded);
}

}  // namespace

// An invalid range gives bounds 0..0, which codeOfVoltage turns into code 0.
int32_t RangeDescriptors::Bottom(int range) const { return isRange(range) ? bottoms[size_t(range)] : 0; }
int32_t RangeDescriptors::Top(int range) const { return isRange(range) ? tops[size_t(range)] : 0; }

// Lines are numbered from 1, and only an availability entry of exactly 1 counts.
bool RangeDescriptors::available(int range, int line) const {
  if (!isRange(range) || line < 1 || line > kInputLines) return false;
  return availability[size_t(range)][size_t(line - 1)] == 1;
}

double voltageOfCode(int32_t bottom, int32_t top, int code) {
  return double(valueOfRaw(uint8_t(std::clamp(code, 0, 255)), bottom, top));
}

// Code 0 sits at top and 255 at bottom. With bottom 0, top 1500 and 7.5 V, (1500 - 750) * 255 /
// 1500 = 127.5, which rounds to even as 128.
int codeOfVoltage(int32_t bottom, int32_t top, double volts) {
  // (T/100 - V) * 255 / ((T - B)/100), kept in hundredths so that the
  // textbook ties (7.5 V in 0..15 V) stay exact halves.
  const double span = double(top) - double(bottom);
  if (span == 0) return 0;
  return roundToEvenSaturated((double(top) - volts * 100.0) * 255.0 / span);
}

int levelCodeByLine(int line, double volts, const RangeOfLine& rangeOfLine, const RangeDescriptors& table) {
  // Without a range lookup, range 0's bounds are used.
  const int range = rangeOfLine ? rangeOfLine(line) : 0;
  return codeOfVoltage(table.Bottom(range), table.Top(range), volts);
}

int levelCodeByBounds(int32_t minValue, int32_t maxValue, double volts) {
  const int code = codeOfVoltage(minValue, maxValue, volts);
  return code > 255 ? 255 : code;
}

uint8_t convertCode(int range, int lineIndex, uint8_t raw, const CodeTableArray& table) {
  // lineIndex counts from 0 here, unlike the line in available().
  if (!isRange(range) || lineIndex < 0 || lineIndex >= kInputLines) return 0;
  return table[size_t(range)][size_t(lineIndex)][raw];
}

void clearRangeTables() {
  RangeTable = RangeDescriptors{};
  CodeTable = CodeTableArray{};
  VoltageTable = VoltageTableArray{};
}

namespace {

std::string twoDecimals(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  // A failed conversion yields an empty string.
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string rangeCaption(int32_t bottom, int32_t top) {
  // Whole-volt bounds print as integers, so -500 and 1500 give "-5..15". Otherwise both bounds
  // take two decimals, so 250 and 1000 give "2.50..10.00".
  if (bottom % 100 == 0 && top % 100 == 0)
    return std::to_string(bottom / 100) + ".." + std::to_string(top / 100);
  return twoDecimals(bottom / 100.0) + ".." + twoDecimals(top / 100.0);
}

std::array<std::string, kMaxRanges> buildRangeCaptions(const RangeDescriptors& table) {
  std::array<std::string, kMaxRanges> captions;
  // Entries past the table's count stay empty strings.
  const int count = std::min<int>(table.count, kMaxRanges);
  for (int i = 0; i < count; ++i) captions[size_t(i)] = rangeCaption(table.Bottom(i), table.Top(i));
  return captions;
}
