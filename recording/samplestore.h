// The open recording: its parsed header, the file kept open, and the three
// block buffers through which its samples are paged in. Recordings are never
// loaded whole; a block is SamplesPerBlock frames of interleaved bytes.
//
//   display buffer  the block the drawing pass walks through (sequential)
//   save buffers    a few cached blocks for random access (rawSample, saving)
//   raw buffer      a compressed unit on its way to one of the other two
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "recording/blockcache.h"
#include "recording/recformat.h"

// The largest block the reader accepts (frames per block x channels). Real
// recordings use 100000 frames of up to 8 channels; anything far above is a
// damaged or hostile header, not a recording.
constexpr int64_t kMaxBlockBytes = 64 * 1024 * 1024;

// Everything the header of a recording or channel-set file says.
struct RecordingHeader {
  int version = 0;
  uint32_t formatWord = 0;
  bool compressed = false;
  std::vector<ChannelDescriptor> channels;
  std::vector<StoredMarker> markers;
  int32_t samplesPerBlock = 0;    // after the reader's replacement by 100000
  uint32_t storedLength = 0;      // the length field as stored
  bool hasTotalRate = false;
  int32_t totalRate = 0;
  bool channelSetOnly = false;    // the file ends after samples per block
  int64_t dataStart = 0;
  std::vector<BlockIndexEntry> blockIndex;
};

// One stored channel's spike filter, as the channel list hands it down.
struct SpikeFilterChannel {
  int byteIndex;      // position of the channel's byte in a frame
  uint8_t threshold;  // raw steps; 0 = off
  uint8_t width;      // frames
};

class SampleStore {
 public:
  SampleStore() = default;
  ~SampleStore();
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;

  // Opens and parses the header. keepOpen = false reads the header and closes
  // (channel-set files, header-only mode). Throws RecordingError.
  void open(const std::string& path, bool keepOpen = true);
  void close();
  bool isOpen() const { return open_; }           // a header was read
  bool fileKeptOpen() const { return fd_ >= 0; }  // samples can be read

  const RecordingHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  int version() const { return header_.version; }
  bool compressed() const { return header_.compressed; }
  int channelCount() const { return channelCount_; }   // N, bytes per frame
  int32_t samplesPerBlock() const { return header_.samplesPerBlock; }
  int64_t blockBytes() const { return blockBytes_; }
  int64_t dataStart() const { return header_.dataStart; }
  uint32_t filelen() const { return filelen_; }
  // The frames the header promises. More than filelen() when the file was cut
  // short: filelen() then counts only the frames still in the file (for a
  // compressed file, those of the blocks before the first one cut off).
  uint32_t claimedLength() const { return claimedLength_; }
  bool cutShort() const { return filelen_ < claimedLength_; }
  int32_t freq() const { return freq_; }
  int32_t freqDiv() const { return freqDiv_; }
  int64_t blockCount() const;  // blocks that can be read
  bool empty() const;  // no frames to read
  int64_t fileSize() const { return fileSize_; }

  // The spike filter applied to every display block read (and on request to
  // raw samples). Empty = no filter.
  void setSpikeFilter(std::vector<SpikeFilterChannel> channels) {
    filter_ = std::move(channels);
    forgetSaveBlocks();  // a cached filtered block no longer matches
  }
  const std::vector<SpikeFilterChannel>& spikeFilter() const { return filter_; }

  // --- Sequential reading (the drawing pass and the live replay) ---
  // Where the next sequential read starts: the file position for uncompressed
  // files, the next block number for compressed ones.
  struct Cursor {
    int64_t filePosition = 0;
    int64_t nextBlock = 0;
  };
  Cursor cursor() const { return cursor_; }
  void setCursor(Cursor c) { cursor_ = c; }
  // Positions the cursor at the start of block b (after its rate prefix for
  // versions 0 and 100).
  void seekToBlock(int64_t block);

  // Reads the next display block into displayBuffer(). Returns the usable
  // byte count (whole frames); 0 at the end of the file. The block's rate
  // (per channel) is stored in lastBlockRate(). A compressed block that fails
  // to decompress is reported once through onBadBlock; it and every later
  // read of it deliver the block's frames as a flat mid-range line.
  // Decoded blocks of a compressed recording are kept (decodedBlocks()), so
  // a span read again is not decoded again.
  int64_t readNextDisplayBlock();
  const uint8_t* displayBuffer() const { return displayData_; }
  int64_t displayBytes() const { return displayBytes_; }
  int64_t displayBlockStart() const { return displayBlockStart_; }
  int32_t lastBlockRate() const { return lastBlockRate_; }

  // Compressed recordings, sequential mode: decompresses block nextBlock into
  // dest (capacity blockBytes()), advances, returns the expanded length; 0 at
  // the end. Decompression errors throw ECorruptFile / RecordingError.
  int64_t nextStreamBlock(uint8_t* dest);

  // --- Random access through the save buffers ---
  // Raw byte of stored channel k in frame p. A block is decoded only when it
  // is not one of those cached. Past the end of the data: 0.
  uint8_t rawSample(uint64_t frame, int channel, bool filtered = false);
  // Makes block b the save buffer, loading it unless it is cached; returns
  // its byte count (whole frames). The blocks used last stay cached: a
  // screen spans two blocks, and every channel function and readout of a
  // redraw reads them again.
  int64_t loadSaveBlock(int64_t block, bool filtered = false);
  const uint8_t* saveBuffer() const { return saves_[current_].bytes.data(); }
  // Copies `count` frames from frame `first` on into dest (count x N bytes),
  // as stored (no spike filter); a block that cannot be decoded gives the
  // flat line of the display. Returns the frames copied: fewer at the end of
  // the recording. Leaves the sequential cursor and the save buffers alone.
  int64_t copyFrames(uint64_t first, int64_t count, uint8_t* dest);

  // Per-channel sample rate stored before block k (versions 0 and 100).
  // Returns 0 when the prefix lies beyond the file.
  int32_t blockRatePrefix(int64_t block);

  // Called once per block whose decompression failed (message for the user).
  std::function<void(int64_t block)> onBadBlock;
  const std::set<int64_t>& badBlocks() const { return badBlocks_; }
  // A block found damaged elsewhere (a summary read through its own file):
  // reported once like one found here.
  void noteBadBlock(int64_t block);
  // Compressed units decoded since opening (each display, stream or
  // save-buffer read of a compressed block counts one).
  int64_t unitsDecoded() const { return unitsDecoded_; }
  // The decoded blocks kept for the display and random access.
  BlockCache& decodedBlocks() { return cache_; }

 private:
  void deriveTimeBase();
  int64_t indexedSampleBytes();
  int64_t presentSampleBytes();
  int64_t countPresentBlocks() const;
  uint32_t correctedLength();
  int64_t expectedBlockBytes(int64_t block) const;
  void ensureBuffer(std::vector<uint8_t>& buffer);
  int64_t readUncompressedBlockAt(int64_t filePosition, uint8_t* dest);
  int64_t decompressBlock(int64_t block, uint8_t* dest);
  BlockCache::Bytes decodedBlock(int64_t block);
  int64_t wholeFrames(int64_t bytes) const;
  bool readAt(int64_t position, void* dest, size_t size, size_t* got = nullptr);
  int64_t blockFilePosition(int64_t block) const;

  std::string path_;
  int fd_ = -1;
  bool open_ = false;
  int64_t fileSize_ = 0;
  RecordingHeader header_;
  int channelCount_ = 0;
  int64_t blockBytes_ = 0;
  uint32_t filelen_ = 0;
  uint32_t claimedLength_ = 0;
  int64_t presentBlocks_ = 0;  // compressed: blocks before the first cut off
  int32_t freq_ = 0;
  int32_t freqDiv_ = 0;

  std::vector<SpikeFilterChannel> filter_;
  Cursor cursor_;
  std::set<int64_t> badBlocks_;
  int64_t unitsDecoded_ = 0;

  std::vector<uint8_t> display_;
  BlockCache cache_;
  BlockCache::Bytes displayHeld_;  // a kept block the display reads in place
  const uint8_t* displayData_ = nullptr;
  int64_t displayBytes_ = 0;
  int64_t displayBlockStart_ = 0;
  int32_t lastBlockRate_ = 0;

  // A decoded block kept for random access.
  struct SaveBlock {
    std::vector<uint8_t> bytes;
    int64_t block = -1;
    bool filtered = false;
    int64_t size = 0;     // usable bytes
    uint64_t used = 0;    // when it was last asked for
  };
  static constexpr size_t kSaveBlocks = 3;
  void forgetSaveBlocks();
  std::array<SaveBlock, kSaveBlocks> saves_;
  size_t current_ = 0;
  uint64_t saveClock_ = 0;

  std::vector<uint8_t> raw_;
};

// Applies the spike filter in place to a block of `bytes` bytes of frames of
// `frameBytes` bytes each.
void applySpikeFilter(uint8_t* block, int64_t bytes, int frameBytes,
                      const std::vector<SpikeFilterChannel>& channels);
