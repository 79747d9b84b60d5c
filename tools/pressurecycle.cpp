/*
 * Finds top dead centre on a pressure trace by running a crossing search from cycle.searchStart
 * and taking the first wide stretch above the level whose middle sample also lies above it. Each
 * find shifts the PressureCycle so that its old end becomes its start. The cycle gives the screen
 * that shows it, and the visible screen can be read back as a cycle. Two marks on screen give
 * crank angles from 0 to 720° and the stroke overlay, with the speed taken from the cycle's frame
 * count.
 */
#include "tools/pressurecycle.h"

#include <algorithm>

#include "recording/formatfloat.h"
#include "recording/rounding.h"
#include "view/crossing.h"
#include "view/oscmodel.h"

std::optional<TdcPeak> peakOfCrossings(const std::vector<int32_t>& pairs, uint32_t count, uint8_t level,
                                       const std::function<uint8_t(uint32_t)>& sampleAt) {
  // Entries come in pairs, one pair per crossing: every crossing the search
  // counted and listed is examined, not only the first count / 2.
  for (size_t i = 0; i / 2 < count && i + 3 < pairs.size(); i += 2) {
    const TdcPeak peak{uint32_t(pairs[i]), uint32_t(pairs[i + 2])};
    // The interval stored with the second crossing is taken as the stretch's width, in 10 us.
    const int32_t widthTens = pairs[i + 3];
    // Level 100: a middle sample of 60 passes, and so does a width of 51 (0.51 ms), while a width
    // of exactly 50 fails. A stretch whose middle lies below the level is the gap between two
    // peaks and is passed over.
    if (sampleAt(peak.tdc()) < level && widthTens > kTdcMinPeakTens) return peak;
  }
  return std::nullopt;
}

bool findNextTdc(OscModel& view, int channel, uint8_t level, PressureCycle& cycle) {
  if (view.filelen == 0 || cycle.searchStart >= view.filelen) return false;
  // Frames past the recording's end read as code 0, the top of the range,
  // which would look like pressure: the search stops at the last frame.
  const uint32_t to = uint32_t(std::min<uint64_t>(uint64_t(cycle.searchStart) + kTdcSearchFrames, view.filelen - 1));
  // The limit goes in here and the search writes back what it counted.
  uint32_t count = kTdcSearchLimit;
  std::vector<int32_t> pairs;
  if (!crossingSearch(view, cycle.searchStart, to, kTdcSearchFlags, count, &pairs, uint8_t(channel), level))
    return false;
  const auto peak = peakOfCrossings(pairs, count, level,
                                    [&](uint32_t frame) { return view.rawSample(frame, channel, false); });
  if (!peak) return false;
  // Starting the next search at c2 keeps the same peak from being found again.
  cycle.searchStart = peak->c2;
  // The old end must be copied before it is overwritten; on the first find, cycleStart keeps its
  // previous value.
  cycle.cycleStart = cycle.cycleEnd;
  cycle.cycleEnd = peak->tdc();
  return true;
}

uint8_t syncLevelFor(uint8_t smallestCode, uint8_t currentLevel) {
  // A smallest code of 120 gives a level of 130.
  return smallestCode >= kSyncLevelCeiling ? currentLevel : uint8_t(smallestCode + kSyncLevelMargin);
}

CycleScreen screenForCycle(const PressureCycle& cycle, int32_t freq) {
  CycleScreen screen;
  const int64_t period = int64_t(cycle.cycleEnd) - int64_t(cycle.cycleStart);
  if (freq <= 0) return screen;
  // With a period of 10000 frames and freq 100000, 1.4 periods are 140 ms, and the lead below is
  // 2000 frames.
  screen.screenLengthMS = int32_t(divRoundHalfEven(__int128(period) * 1400, freq));
  const int64_t lead = divRoundHalfEven(__int128(period) * 200, 1000);
  // The lead is clamped so the screen never starts before frame 0.
  screen.position = int64_t(cycle.cycleStart) < lead ? 0 : int64_t(cycle.cycleStart) - lead;
  return screen;
}

PressureCycle screenAsCycle(int64_t position, int32_t freq, int32_t screenLengthMS) {
  // Freq 100000 and 140 ms make a 14000-frame screen, so the cycle runs from position + 1400 to
  // position + 12600. Both divisions truncate.
  const int64_t tenth = int64_t(freq) * screenLengthMS / 10000;
  PressureCycle cycle;
  cycle.cycleStart = uint32_t(position + tenth);
  cycle.cycleEnd = uint32_t(position + int64_t(freq) * screenLengthMS / 1000 - tenth);
  return cycle;
}

std::optional<double> cycleRpm(int64_t samplesPerCycle, int32_t freq) {
  if (samplesPerCycle <= 0 || freq <= 0) return std::nullopt;
  // A cycle is two turns: 10000 frames at 100000 per second are 10 cycles per second, which gives
  // 1200 rpm.
  return 2.0 * freq / double(samplesPerCycle) * 60;
}

std::string rpmText(double rpm) { return formatFloat("0.", rpm) + " об/мин"; }

int64_t crankAngle(int64_t x, int32_t startX, int32_t endX) {
  // Marks at 100 and 500 put x = 300 at 360°.
  return divRoundHalfEven(__int128(x - startX) * 720, int64_t(endX) - startX);
}

std::string crankAngleText(int64_t x, int32_t startX, int32_t endX, int64_t shift) {
  std::string text = std::to_string(crankAngle(x, startX, endX)) + "°";
  if (shift != 0) text += " (" + std::to_string(crankAngle(x + shift, startX, endX)) + "°)";
  return text;
}

std::optional<StrokeLayout> layOutStrokes(int32_t startX, int32_t endX, int64_t samplesPerCycle, int32_t freq) {
  // Equal marks would put every angle at a division by zero.
  if (startX < 0 || endX <= startX) return std::nullopt;
  static const char* const kStrokes[4] = {"РАБОЧИЙ", "ВЫПУСК", "ВПУСК", "СЖАТИЕ"};
  StrokeLayout layout;
  const int64_t width = int64_t(endX) - startX;
  for (int k = 0; k <= 4; ++k) {
    // Marks at 100 and 501: the quarter 100.25 rounds to 100 and the half 200.5 ties to 200,
    // giving 200 and 300.
    layout.x[size_t(k)] = int32_t(startX + divRoundHalfEven(width * k, 4));
    layout.angles[size_t(k)] = std::to_string(k * 180) + "°";
    layout.deadCentres[size_t(k)] = k % 2 == 0 ? "BMT" : "HMT";
  }
  for (int k = 0; k < 4; ++k) layout.strokes[size_t(k)] = kStrokes[k];
  // An unknown speed leaves the text empty.
  if (const auto rpm = cycleRpm(samplesPerCycle, freq)) layout.speed = rpmText(*rpm);
  return layout;
}
