// Marker maths shared by the view, the marker list window and the tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "recording/channels.h"

// The base markers' colours until the settings give others: both must stand
// out on the black view (a colour of 0 would draw them black on black).
constexpr TColor kDefaultBaseMarkerColorA = clRed;
constexpr TColor kDefaultBaseMarkerColorB = clFuchsia;

// "mm:ss:mmm", zero-padded: 75.5 s is "01:15:500".
std::string markerTimeText(double seconds);

// The x of a time marker at `frame` on a screen of `samplesPerScreen` frames
// from `position`, or nothing when it is not strictly inside the span.
std::optional<int32_t> timeMarkerX(uint32_t frame, int64_t position, int64_t samplesPerScreen, int32_t plotWidth,
                                   int32_t plotLeft);

// Where the view goes when a marker is chosen in the list: half a screen
// before the marker, or the start when the marker lies in the first half.
int64_t positionForMarker(uint32_t frame, int64_t samplesPerScreen);
