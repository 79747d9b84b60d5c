/*
 * Formats marker times as minutes, seconds and milliseconds, finds a marker frame's x on the
 * current screen, and picks the screen start that puts a chosen marker in the middle.
 */
#include "view/markers.h"

#include <cmath>
#include <cstdio>


std::string markerTimeText(double seconds) {
  // Negative times and NaN both fail this test and show as zero.
  if (!(seconds >= 0)) seconds = 0;
  const int64_t milliseconds = int64_t(std::llround(seconds * 1000));
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%03lld", (long long)(milliseconds / 60000),
                (long long)(milliseconds / 1000 % 60), (long long)(milliseconds % 1000));
  return text;
}

std::optional<int32_t> timeMarkerX(uint32_t frame, int64_t position, int64_t samplesPerScreen, int32_t plotWidth,
                                   int32_t plotLeft) {
  if (samplesPerScreen <= 0) return std::nullopt;
  // Both ends are excluded, so a marker on the screen's first frame is not drawn.
  if (int64_t(frame) <= position || int64_t(frame) >= position + samplesPerScreen) return std::nullopt;
  return int32_t(std::nearbyint(double(int64_t(frame) - position) * plotWidth / double(samplesPerScreen))) + plotLeft;
}

int64_t positionForMarker(uint32_t frame, int64_t samplesPerScreen) {
  const int64_t half = samplesPerScreen / 2;
  return int64_t(frame) > half ? int64_t(frame) - half : 0;
}
