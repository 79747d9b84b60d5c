#include "view/pulsereadout.h"

#include <algorithm>

#include "recording/formatfloat.h"
#include "view/oscmodel.h"
#include "view/crossing.h"

namespace {

constexpr long double kTensPerSecond = 100000;
constexpr int32_t kLongestMsDuration = 10000;  // 0.1 s in 10 us: longer ones read better in seconds
constexpr int32_t kLargestFont = 250;
constexpr int kSecondsPerMinute = 60;
const char* const kInvalid = "X";

// Pair n (1-based) of the search's flat list.
struct Pairs {
  const std::vector<int32_t>& list;
  int count() const { return int(list.size() / 2); }
  uint32_t frame(int n) const { return uint32_t(list[size_t(2 * (n - 1))]); }
  int32_t interval(int n) const { return list[size_t(2 * (n - 1) + 1)]; }
};

// The first interval runs from the start of the screen to the first
// crossing, a cut-off piece; the measurement starts with the second.
void measure(const TChannelRecord& ch, const Pairs& pairs, PulseReadout& r) {
  r.pairCount = pairs.count();
  if (r.pairCount >= 2) {
    r.hasPeriod = true;
    r.Period = pairs.interval(2) / kTensPerSecond;
  }
  if (r.pairCount < 3) return;
  r.hasDurations = true;
  // Skipping the first rising raw edge makes interval 2 the span below the
  // level in raw codes, which is the span above it in volts.
  const bool secondIsUpper = (ch.PulseEdges & kCrossSkipFirstVoltageFall) != 0;
  r.DurationU = secondIsUpper ? pairs.interval(2) : pairs.interval(3);
  r.DurationD = secondIsUpper ? pairs.interval(3) : pairs.interval(2);
  r.Period = r.DurationU + r.DurationD;
  if (r.Period == 0) return;  // Duty and Frequency stay 0, shown as invalid
  r.valid = true;
  r.Duty = r.DurationU / r.Period * 100;
  r.Frequency = kTensPerSecond / r.Period;
}

std::string intervalText(const Pairs& pairs, int n) {
  return n <= pairs.count() ? pulseDurationText(pairs.interval(n)) : kInvalid;
}

std::vector<std::string> readoutLines(const TChannelRecord& ch, const Pairs& pairs, const PulseReadout& r) {
  std::vector<std::string> lines;
  if (ch.ShowDuration) {
    std::string line = intervalText(pairs, 2);
    if (ch.PulseLevelMode == 2) line += " \\ " + intervalText(pairs, 3);
    lines.push_back(line);
  }
  if (ch.ShowDuty) {
    // Duty is the share of the upper half in volts; timing on falling edges
    // asks for the share of the lower half.
    const long double duty = (ch.PulseEdges & kCrossSkipFirstVoltageRise) ? 100 - r.Duty : r.Duty;
    lines.push_back(r.valid ? formatFloat("0.00 %", double(duty)) : kInvalid);
  }
  if (ch.ShowRpm)
    lines.push_back(r.valid ? formatFloat("0. rpm", double(r.Frequency * kSecondsPerMinute)) : kInvalid);
  else if (ch.ShowFreq)
    lines.push_back(r.valid ? formatFloat("0.00 Гц", double(r.Frequency)) : kInvalid);
  return lines;
}

}  // namespace

PulseReadout measurePulses(const TChannelRecord& ch, const std::vector<int32_t>& list) {
  const Pairs pairs{list};
  PulseReadout r;
  measure(ch, pairs, r);
  const int strokes = std::clamp(ch.PulseLevelMode, 0, pairs.count());
  for (int n = 1; n <= strokes; ++n) r.strokeFrames.push_back(pairs.frame(n));
  r.lines = readoutLines(ch, pairs, r);
  return r;
}

void applyPulseReadout(const PulseReadout& r, TChannelRecord& ch) {
  if (r.hasPeriod) ch.Period = r.Period;
  if (!r.hasDurations) return;
  ch.DurationU = r.DurationU;
  ch.DurationD = r.DurationD;
  ch.Duty = r.Duty;
  ch.Frequency = r.Frequency;
}

PulseReadout runPulseReadout(OscModel& view, int position, uint32_t from, uint32_t to) {
  TChannelRecord* ch = view.channelAt(position);
  if (!ch || position < 0 || position > 255) return {};
  std::vector<int32_t> list;
  uint32_t count = kPulseReadoutCrossings;
  // PulseLevel is the code the yellow line is drawn at.
  crossingSearch(view, from, to, uint8_t(ch->PulseEdges + kPulseReadoutFlags), count, &list, uint8_t(position),
                 levelForCode(view, uint8_t(position), ch->PulseLevel));
  PulseReadout r = measurePulses(*ch, list);
  applyPulseReadout(r, *ch);
  return r;
}

int32_t pulseReadoutFontHeight(int32_t bandHeight, int lineCount) {
  if (lineCount <= 0) return 0;
  return std::min(bandHeight / lineCount - 2, kLargestFont);
}

std::string pulseDurationText(int32_t tens) { return durationText(double(tens / kTensPerSecond)); }

std::string durationText(double seconds) {
  if (seconds <= kLongestMsDuration / double(kTensPerSecond)) return formatFloat("0.000 ms", seconds * 1000);
  return formatFloat("0.00000 s", seconds);
}
