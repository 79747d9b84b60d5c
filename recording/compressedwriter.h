// Writes compressed recordings (version 251): every block of 100000 frames is
// one -lh5- unit, reached through the block index in the header. The length
// field holds the byte count of all samples, which the reader's length
// correction turns back into frames.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/recformat.h"
#include "recording/safefile.h"

class CompressedRecordingWriter {
 public:
  struct Setup {
    std::vector<ChannelDescriptor> channels;  // stored channels, frame order
    std::vector<StoredMarker> markers;
    int32_t totalRate = 0;      // samples per second of all channels together
    uint64_t frameCount = 0;    // frames that will be appended, known up front
  };

  // Opens a temporary file beside path. Throws RecordingError.
  CompressedRecordingWriter(const std::string& path, Setup setup);
  ~CompressedRecordingWriter();

  // Appends interleaved frames (any byte count; frames may straddle calls).
  void appendFrames(const uint8_t* bytes, size_t byteCount);
  // Writes the block index and replaces path. Throws RecordingError when
  // fewer or more frames than announced were appended.
  void finish();

 private:
  void flushBlock();

  Setup setup_;
  SafeFileWriter out_;
  std::vector<uint8_t> block_;
  size_t blockBytes_ = 0;
  uint64_t bytesAppended_ = 0;
  int64_t indexPosition_ = 0;
  std::vector<BlockIndexEntry> index_;
};
