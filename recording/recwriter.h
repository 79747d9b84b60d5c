// Writing recordings: the program's save (uncompressed, whole or between two
// frames), the text export and the channel-set file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recording/recformat.h"
#include "recording/samplestore.h"

// What the writers need of the shown recording.
struct RecordingSource {
  SampleStore& store;
  std::vector<ChannelDescriptor> channels;  // stored channels, frame order
  std::vector<StoredMarker> markers;
  int32_t freq = 0;      // samples per second per channel
  uint32_t filelen = 0;  // frames
  std::vector<std::string> valueFormats = {};  // per stored channel; "0.00" when missing
};

// The version a recording of `sourceVersion` is saved in.
int savedVersion(int sourceVersion, bool hasMarkers);

// Markers kept by a save between first and second (exclusive at both ends),
// moved so that frame `first` becomes frame 0.
std::vector<StoredMarker> markersForRange(const std::vector<StoredMarker>& markers, uint64_t first,
                                          uint64_t second, int32_t freq);

// Writes the recording, whole (first = second = 0) or the frames from first
// up to second. The source may be the very file being written: the new file
// replaces it only when complete. Throws RecordingError or ECorruptFile.
void writeRecordingFile(const std::string& path, RecordingSource& source, uint64_t first,
                        uint64_t second, bool spikeFilter);

// Text export: "chcnt=N", "freq=F", then one line of values per frame from
// frame 1 to filelen minus one screen of screenLengthMS.
void writeRecordingText(const std::string& path, RecordingSource& source, int32_t screenLengthMS);

// Channel-set file: a version-230 header without markers or samples.
void writeChannelSetFile(const std::string& path, const std::vector<ChannelDescriptor>& channels,
                         int32_t samplesPerBlock);
