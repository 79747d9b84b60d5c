/*
 * Checks a tool's kept marker pointers against the view's channels before they are used, and maps
 * frames to screen x.
 */
#include "tools/viewmarkers.h"

#include "view/drawpass.h"
#include "view/oscmodel.h"

bool channelMarkerAlive(const OscModel& view, const TMarkerAInfo* marker) {
  if (!marker) return false;
  for (const ChannelLine& line : view.Channels)
    for (const auto& m : line.rec->AmpMarkers)
      if (m.get() == marker) return true;
  return false;
}

void dropChannelMarker(OscModel& view, TMarkerAInfo*& marker) {
  if (channelMarkerAlive(view, marker)) view.deleteChannelMarker(marker);
  marker = nullptr;
}

int64_t xOfFrame(const PassGeometry& g, int64_t screenStart, int64_t frame) {
  // Without a time base or a screen length there is no scale, so every frame gets the plot's left
  // edge.
  if (g.rate <= 0 || g.screenLengthMS <= 0) return g.plotLeft;
  return g.columnOf(frame - screenStart);
}
