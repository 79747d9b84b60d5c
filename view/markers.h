// Marker maths shared by the view, the marker list window and the tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class DrawPass;

// "mm:ss:mmm", zero-padded: 75.5 s is "01:15:500".
std::string MarkerTimeText(double seconds);

// The x of a time marker at `frame` on a screen of `samplesPerScreen` frames
// from `position`, or nothing when it is not strictly inside the span.
std::optional<int32_t> TimeMarkerX(uint32_t frame, int64_t position, int64_t samplesPerScreen, int32_t plotWidth,
                                   int32_t plotLeft);

// Where the view goes when a marker is chosen in the list: half a screen
// before the marker, or the start when the marker lies in the first half.
int64_t PositionForMarker(uint32_t frame, int64_t samplesPerScreen);

// The first frame of column x when InfoPanelWidth < x < width, else 0.
int64_t FrameAtColumn(const DrawPass& pass, int32_t x, int32_t infoPanelWidth, int32_t width);
// The plot column whose frames hold `frame`, or -1.
int32_t ColumnOfFrame(const DrawPass& pass, int64_t frame, int32_t plotLeft, int32_t plotRight);
