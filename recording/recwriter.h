// Writing recordings: the program's save (uncompressed, whole or between two
// frames), compressed copies, the text export and the channel-set file.
#pragma once
#include <cstdint>
#include <functional>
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
  // Told before anything is written when part of the recording cannot be
  // kept (markers beyond the 255 a file holds).
  std::function<void(const std::string& text)> onmessage = {};
};

// The most markers a recording file holds (the count is one byte).
constexpr size_t kMaxStoredMarkers = 255;

// The version a recording of `sourceVersion` with `channelCount` stored
// channels is saved in: its own, 240 when it has markers its version cannot
// store or is newer than 200, and 250 (channel count in a byte of its own)
// when the head byte of that version cannot count its channels.
int savedVersion(int sourceVersion, bool hasMarkers, size_t channelCount);

// Markers kept by a save between first and second (exclusive at both ends),
// moved so that frame `first` becomes frame 0.
std::vector<StoredMarker> markersForRange(const std::vector<StoredMarker>& markers, uint64_t first,
                                          uint64_t second, int32_t freq);

// The markers a file can hold: all of them, or the 255 with the lowest
// positions; `leftOut` counts the others.
std::vector<StoredMarker> markersThatFit(std::vector<StoredMarker> markers, size_t& leftOut);

// Writes the recording, whole (first == second, as with both 0) or the frames
// from the lower of the two up to the higher, clamped to the recording. The source
// may be the very file being written: the new file replaces it only when
// complete. A damaged source block, a recording without channels or a range
// that lies wholly past the end throws SourceRecordingError before or while
// writing; a fault of the output file throws RecordingError. The target is
// then left as it was.
void writeRecordingFile(const std::string& path, RecordingSource& source, uint64_t first,
                        uint64_t second, bool spikeFilter);

// Writes the whole recording compressed (version 251). Errors as above.
void writeCompressedRecording(const std::string& path, RecordingSource& source);

// Text export: "chcnt=N", "freq=F", then one line per frame, from the first
// to the last: every stored channel's value in its format and a blank.
void writeRecordingText(const std::string& path, RecordingSource& source);

// Channel-set file: a version-230 header without markers or samples (250 when
// there are more channels than its head byte counts). Throws RecordingError
// for an empty channel list.
void writeChannelSetFile(const std::string& path, const std::vector<ChannelDescriptor>& channels,
                         int32_t samplesPerBlock);
