// The statistics table: the lowest and the highest value of every channel
// over a stretch of the screen, read from the draw pass's per-column extremes
// (so the table costs nothing beyond the drawing it follows).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DrawPass;
class OscModel;

struct ChannelExtremes {
  int id = 0;
  std::string minText;  // in the channel's units, as the view writes values
  std::string maxText;
};

// The stretch measured, in view x: between the base markers when they are
// shown (in either order), else the visible plot (xofs + info panel up to
// width - xofs).
std::pair<int32_t, int32_t> statisticsStretch(bool baseMarkersShown, int32_t marker1X, int32_t marker2X,
                                              int32_t xofs, int32_t infoPanelWidth, int32_t width);

// The extremes of every channel over the columns fromX..toX, clipped to the
// columns the last pass drew. A channel with no column in the stretch gets
// empty texts.
std::vector<ChannelExtremes> channelStatistics(const OscModel& view, const DrawPass& pass, int32_t fromX,
                                               int32_t toX);
