/*
 * SynchroSearch walks a channel's samples from one level crossing to the next crossing of the
 * wanted direction. start sets the span and the starting side, and each findNext call resumes at
 * PlayPos. The free functions turn a found crossing into the view position that shows it and step
 * the playback speed.
 */
#include "tools/synchroplay.h"

#include <algorithm>
#include <cmath>

#include "view/crossing.h"

bool SynchroSearch::start(uint32_t a, uint32_t b, int channel, uint8_t level, const SampleReader& sample) {
  searchChannel = channel;
  PlayLevel = level;
  const uint32_t from = std::min(a, b);
  // The sample at `from` seeds the side of the level, so the scan begins one frame later.
  PlayPos = from + 1;
  PlayEnd = std::max(a, b);
  PrevSample = sample(from);
  LastCrossing = int32_t(from);
  return findNext(sample);
}

bool SynchroSearch::findNext(const SampleReader& sample) {
  const unsigned level = PlayLevel;
  // A 64-bit counter ends the loop even when PlayEnd is the largest frame. Resuming at PlayPos
  // cannot count a crossing twice, because its sample equals PrevSample.
  for (uint64_t f = PlayPos; f <= PlayEnd; ++f) {
    const uint8_t s = sample(uint32_t(f));
    // Level 40: going from 45 to 40 is no crossing, while going from 40 to 38 is one.
    const bool crosses = s != PrevSample && ((PrevSample >= level && s < level) || (PrevSample <= level && s > level));
    if (!crosses) continue;
    PlayPos = uint32_t(f);
    Interval = crossingInterval(f - uint32_t(LastCrossing), freq);
    LastCrossing = int32_t(f);
    const bool wanted = voltageRises ? s < PrevSample : s > PrevSample;
    PrevSample = s;
    if (wanted) return true;
  }
  return false;
}

int32_t halfScreenFor(int32_t screenLengthMS, int32_t freq, int64_t position) {
  // The end frame is rounded, and the half is then truncated.
  const int64_t end = int64_t(std::nearbyint((long double)screenLengthMS / 1000 * freq + position));  // ties to even
  return int32_t((end - position) / 2);
}

std::optional<int64_t> shownPosition(uint32_t playPos, int32_t halfScreen, int64_t offset) {
  if (int64_t(halfScreen) >= int64_t(playPos)) return std::nullopt;
  return int64_t(playPos) - halfScreen + offset;
}

int steppedPlaybackInterval(int intervalMs, int stepMs) {
  if (stepMs < 0 && intervalMs > 10) return intervalMs + stepMs;
  if (stepMs > 0 && intervalMs <= 500) return intervalMs + stepMs;
  return intervalMs;
}

int64_t fasterPlaybackStep(int64_t step, int64_t samplesPerPixel) { return step + samplesPerPixel; }

int64_t slowerPlaybackStep(int64_t step, int64_t samplesPerPixel) {
  // With 5 samples per pixel, step 8 drops to 3 and is raised back to 5.
  if (step > 5) step -= samplesPerPixel;
  return std::max(step, samplesPerPixel);
}
