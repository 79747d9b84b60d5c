// What the tool windows share about the view: the markers they place on it
// and the x of a frame on the screen.
//
// A tool keeps pointers to the amplitude markers it put on a channel, but
// the view frees a channel's markers with the channel (on every load), so a
// kept pointer is only followed after asking whether the view still has it.
#pragma once
#include <cstdint>

class OscModel;
struct PassGeometry;
struct TMarkerAInfo;

// True when `marker` is still one of the amplitude markers of a channel.
bool channelMarkerAlive(const OscModel& view, const TMarkerAInfo* marker);
// Deletes the marker when the view still has it; the pointer becomes null.
void dropChannelMarker(OscModel& view, TMarkerAInfo*& marker);

// The x of a frame on the screen a pass with geometry g drew from
// screenStart; frames off the screen get an x beyond the plot.
int64_t xOfFrame(const PassGeometry& g, int64_t screenStart, int64_t frame);
