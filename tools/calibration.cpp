#include "tools/calibration.h"

#include <algorithm>

namespace {

// code(V) of the range as a byte: a voltage beyond the range sits at its
// edge, as the instrument clips it.
int codeOf(const RangeDescriptors& table, int range, double volts) {
  return std::clamp(codeOfVoltage(table.Bottom(range), table.Top(range), volts), 0, 255);
}

// Two adjacent points as one line read them: references Ra < Rb, measured
// Ma, Mb.
struct Pair {
  double ra, rb, ma, mb;
};

// Writes the codes ka down to kb of one line from the pair's straight line;
// the voltage table runs from Ra at ka to Rb at kb.
void writePair(const Pair& p, int ka, int kb, int range, const RangeDescriptors& table,
               std::array<uint8_t, 256>& codes, std::array<float, 256>& volts) {
  const double slope = (p.rb - p.ra) / (p.mb - p.ma);
  const double offset = p.ra - slope * p.ma;
  for (int k = ka; k >= kb; --k) {
    const double corrected = offset + slope * voltageOfCode(table.Bottom(range), table.Top(range), k);
    codes[size_t(k)] = uint8_t(codeOf(table, range, corrected));
    volts[size_t(k)] = float(ka == kb ? p.rb : p.ra + (p.rb - p.ra) * (k - ka) / (kb - ka));
  }
}

void copyEntry(int from, int to, std::array<uint8_t, 256>& codes, std::array<float, 256>& volts) {
  codes[size_t(to)] = codes[size_t(from)];
  volts[size_t(to)] = volts[size_t(from)];
}

}  // namespace

std::array<bool, kInputLines> calibratableLines(const RangeDescriptors& table, int range) {
  std::array<bool, kInputLines> lines{};
  for (int line = 1; line <= kInputLines; ++line) lines[size_t(line - 1)] = table.available(range, line);
  return lines;
}

CalibrationOutcome buildCalibrationTables(const std::vector<CalibrationPoint>& points, int range,
                                          const std::array<bool, kInputLines>& calibratable,
                                          const RangeDescriptors& table, CodeTableArray& codes,
                                          VoltageTableArray& volts) {
  CalibrationOutcome outcome;
  if (table.version != kCalibratedVersion || range < 0 || range >= kMaxRanges) return outcome;
  if (points.size() < 2) {
    outcome.kind = CalibrationOutcome::TooFewPoints;
    return outcome;
  }
  const size_t last = points.size() - 1;
  for (int line = 0; line < kInputLines; ++line) {
    if (!calibratable[size_t(line)]) continue;
    auto& lineCodes = codes[size_t(range)][size_t(line)];
    auto& lineVolts = volts[size_t(range)][size_t(line)];
    for (size_t b = 1; b <= last; ++b) {
      const Pair pair{points[b - 1].reference, points[b].reference, points[b - 1].measured[size_t(line)],
                      points[b].measured[size_t(line)]};
      if (pair.mb == pair.ma) {
        outcome.kind = CalibrationOutcome::EqualReadings;
        outcome.point = int(b);
        outcome.line = line;
        return outcome;
      }
      // The code of the lower point itself belongs to the pair below it.
      int ka = codeOf(table, range, pair.ma);
      if (ka != 255) --ka;
      const int kb = codeOf(table, range, pair.mb);
      // A pair read the wrong way round (falling voltage) writes nothing.
      if (kb > ka) continue;
      writePair(pair, ka, kb, range, table, lineCodes, lineVolts);
      if (b == 1)
        for (int k = ka + 1; k <= 255; ++k) copyEntry(ka, k, lineCodes, lineVolts);
      if (b == last)
        for (int k = kb - 1; k >= 0; --k) copyEntry(kb, k, lineCodes, lineVolts);
    }
  }
  outcome.kind = CalibrationOutcome::Built;
  return outcome;
}

std::optional<std::string> calibrationFileName(const RangeDescriptors& table, int entry, int selectorEntries) {
  if (entry < 0 || entry >= kCalibrationGrids) return std::nullopt;
  if (table.version > 101) {
    if (entry >= std::min<int>(table.count, kMaxRanges)) return std::nullopt;
    return std::to_string(table.Bottom(entry)) + "_" + std::to_string(table.Top(entry)) + ".cal";
  }
  static const char* const kFixed[kCalibrationGrids] = {"0_15.cal", "0_150.cal", "0_3.cal", "0_02.cal"};
  if (entry == 3 && selectorEntries <= 2) return std::nullopt;
  return std::string(kFixed[entry]);
}

std::string calibrationFileLine(const std::array<std::string, 1 + kInputLines>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ", ";
    line += cells[i];
  }
  return line + "\r\n";
}
