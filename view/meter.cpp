/*
 * Computes meter mode's reading and turns it into the lines of its box. The channel and level come
 * from the pointer's y. The frame span comes from the last pass's per-column frame tables, and the
 * crossings of the level within it come from the crossing search. meterLines only formats what
 * readMeter found.
 */
#include "view/meter.h"

#include <algorithm>
#include <cstdlib>

#include "recording/formatfloat.h"
#include "view/crossing.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"
#include "view/pulsereadout.h"

MeterReading readMeter(OscModel& model, const DrawPass& pass, int startX, int x, int y) {
  MeterReading r;
  r.channel = model.channelPositionAt(y);
  const TChannelRecord* ch = model.channelAt(r.channel);
  if (!ch) {
    r.channel = -1;
    return r;
  }
  r.level = uint8_t(model.rawLevelAt(r.channel, y));
  r.value = double(model.valueAt(r.channel, r.level));
  // Computed channels, a missing rate or a list position past a byte's range return only the level
  // and value, with searched left false.
  if (!ch->isStored() || model.freq() <= 0 || r.channel > 255) return r;

  // The frames between the two columns, as far as the pass drew frames:
  // a column past the end of a short recording means its last frame.
  const int left = std::min(startX, x), right = std::max(startX, x);
  const int64_t fromFrame = pass.frameAtColumn(left);
  const int64_t toFrame = pass.lastFrameAtColumn(right);
  if (fromFrame < 0 || toFrame < 0) return r;
  r.searched = true;
  // The time runs from the first frame of one column to the first frame of the other. The search
  // instead runs to the right column's last frame.
  r.seconds = double(pass.frameAtColumn(right) - fromFrame) / model.freq();
  uint32_t count = kMeterCrossings;
  std::vector<int32_t> found;
  crossingSearch(model, uint32_t(fromFrame), uint32_t(toFrame),
                 kCrossRecordFrame | kCrossRecordInterval | kCrossVoltageRises | kCrossVoltageFalls, count, &found,
                 uint8_t(r.channel), levelForCode(model, uint8_t(r.channel), r.level));
  // The search records two entries per crossing with the frame first, so every other entry is a
  // crossing frame.
  for (size_t i = 0; i + 1 < found.size(); i += 2) r.crossingFrames.push_back(found[i]);
  // Two crossings make a period: a frequency needs three.
  const size_t n = r.crossingFrames.size();
  if (n >= 3) {
    const double span = double(r.crossingFrames.back() - r.crossingFrames.front()) / model.freq();
    // With 5 crossings over 0.01 s, (5 - 1) / 2 / 0.01 gives 200 Hz.
    if (span > 0) r.hertz = double(n - 1) / 2.0 / span;
  }
  return r;
}

std::vector<MeterLine> meterLines(const MeterReading& r, int32_t freq) {
  std::vector<MeterLine> lines;
  if (!r.searched || r.crossingFrames.empty() || freq <= 0) return lines;
  lines.push_back({MeterLine::Time, durationText(r.seconds)});
  lines.push_back({MeterLine::Count, std::to_string(r.crossingFrames.size())});
  lines.push_back({MeterLine::Level, formatFloat("0.00 V", r.value)});
  if (r.hertz > 0)
    lines.push_back({MeterLine::Frequency,
                     r.hertz >= 1000 ? formatFloat("0.000 кГц", r.hertz / 1000) : formatFloat("0.0 Гц", r.hertz)});
  else
    lines.push_back({MeterLine::NoFrequency, "Х.ХХ Гц"});
  // One interval per pair of neighbouring crossings, in seconds at the recording's rate.
  for (size_t i = 1; i < r.crossingFrames.size(); ++i)
    lines.push_back({MeterLine::Interval,
                     durationText(double(r.crossingFrames[i] - r.crossingFrames[i - 1]) / freq)});
  return lines;
}
