// The sample source: the one object through which the live modes get raw
// samples, from the instrument or from a recording replayed in its place,
// and the scan table that says which input produced each byte of an
// instrument block.
//
// A block is interleaved samples of the enabled inputs in ascending order.
// Instrument blocks begin one sample early (ChannelOffset = 1):
//
//   byte:  0      1  2  3   4  5  6   ...     (inputs 2, 5 and 7 enabled)
//          7 |    2  5  7 | 2  5  7 | ...
//          '-- the last input's sample of the scan before the block
//
// Replayed blocks begin with a whole scan (ChannelOffset = 0).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acquisition/device.h"
#include "acquisition/ranges.h"

class SampleStore;

// The largest read, and the length of a scan table.
constexpr int kScanTableEntries = 65536;

// Bytes per read for N enabled channels: 32,768 rounded down to whole scans.
int BlockSize(int channelCount);
// The rate selector's item index (settings page ComboBox1) as a divisor of
// the instrument's 400,000 samples per second; an unknown index gives 1.
int32_t RateDivisor(int itemIndex);
// 400000 div divisor: 0 for the selector's slowest items.
int32_t totalRate(int32_t rateDivisor);
// Bytes to skip to the first whole scan of a block: 0 in replay, else the
// user's offset when the ChOffset box is ticked, else 1.
int ChannelOffset(bool replay, bool offsetTicked, int offsetValue);

// Per byte of an instrument block: the input that produced it and the range
// that input is set to. Entry i (counted from 1, as the block's bytes are)
// lives at index i - 1.
struct ScanTable {
  std::array<uint8_t, kScanTableEntries> ScanChannel{};  // input index 0..7
  std::array<uint8_t, kScanTableEntries> ScanRange{};    // range code 0..10
  uint8_t ChannelMask = 0;  // bit k - 1 for input k
  int EnabledCount = 0;
};

// The table for the inputs enabled[k - 1] with their ranges: entry 1 names
// the last enabled input, entries 2 on cycle through the enabled inputs in
// ascending order. Nothing enabled gives an empty table.
ScanTable makeScanTable(const std::array<bool, kInputLines>& enabled, const std::array<int, kInputLines>& ranges);

// Replaces each byte of an instrument block by its code table entry. Every
// block starts at entry 1, so every block must start with the same phase.
void convertBlock(uint8_t* block, int bytes, const ScanTable& table, const CodeTableArray& codes = CodeTable);

class TAT89DriverLoader {
 public:
  TAT89DriverLoader();
  ~TAT89DriverLoader();
  TAT89DriverLoader(const TAT89DriverLoader&) = delete;
  TAT89DriverLoader& operator=(const TAT89DriverLoader&) = delete;

  // --- Replay ---
  // Opens the file's raw bytes from startOffset on. False (after a message)
  // when the file cannot be opened.
  bool Open(const std::string& fileName, int32_t startOffset);
  // Opens a recording for replay: a plain one through Open from its data
  // offset; a compressed one (and one whose blocks carry their own rate)
  // through the reader's sequential mode, so that the loop receives decoded
  // frames and never the block index or compressed bytes. False after a
  // message when the file cannot be read as a recording.
  bool OpenRecording(const std::string& path);
  // At most count bytes into destination; the number delivered, -1 when the
  // source has failed (the live mode stops). The replay loops at the end of
  // the file; with scanSize > 0 a partial last scan is dropped.
  int Read(uint8_t* destination, int count, uint8_t scanSize, int reserved);
  void Rewind();
  void Close();
  bool IsOpen() const { return isOpen_; }
  int32_t StartOffset() const { return startOffset_; }
  // Bytes delivered since the last Open or Rewind.
  uint32_t TotalRead() const { return totalRead_; }
  // Times the replay went back to its start (for callers that stop after
  // one pass through a recording).
  int rewinds() const { return rewinds_; }

  // --- The instrument, forwarded ---
  int SetBlockSize(int size);
  void SetMode(uint16_t mode);
  void Halt();
  void CloseDevice();
  int readDevice(uint8_t* destination, int count, uint8_t scanSize, int reserved);
  void setInputRanges(const std::array<int, kInputLines>& ranges);

  // The message boxes of the source (the operating system's text of an
  // error, a damaged block). Empty: the text goes nowhere.
  std::function<void(const std::string& text)> onmessage;

 private:
  int readRaw(uint8_t* destination, int count, uint8_t scanSize);
  int readStream(uint8_t* destination, int count, uint8_t scanSize);
  bool fillDecoded();
  bool streamAtEnd() const;
  void message(const std::string& text) const;

  int fd_ = -1;  // raw replay file
  int64_t fileSize_ = 0;
  int64_t filePosition_ = 0;
  int32_t startOffset_ = 0;
  bool isOpen_ = false;
  uint32_t totalRead_ = 0;
  int rewinds_ = 0;

  // Sequential replay of decoded blocks.
  std::unique_ptr<SampleStore> stream_;
  std::vector<uint8_t> decoded_;
  int64_t decodedBytes_ = 0;
  int64_t decodedAt_ = 0;
  std::set<int64_t> badBlocks_;  // reported once each
};

// The live modes' source: the instrument's when one is connected, else none
// until a live mode makes its own (and then frees it).
extern TAT89DriverLoader* CurrentSource;

// --- The main window's instrument routines ---

// Re-initialises the instrument: stop, 10 ms, block size, re-init word,
// pending messages, block size. Only while an instrument is present.
void ResetDevice(TAT89DriverLoader& source, const std::function<void()>& processMessages);

// The calibration window's health check: counts consecutive empty answers
// and resets the instrument after the third. The count is cleared whenever
// the live voltmeter is suspended.
class DeviceHealthCheck {
 public:
  bool CheckDevice(TAT89DriverLoader& source, const std::function<void()>& processMessages);
  void clearEmptyAnswers() { emptyAnswers_ = 0; }
  int emptyAnswers() const { return emptyAnswers_; }

 private:
  int emptyAnswers_ = 0;
};

// Tells the instrument the enabled inputs and builds their scan table:
// block size, the inputs' ranges, mask and count, start word, entries.
// False when the instrument refuses the block size (the start is abandoned
// quietly).
bool buildScanTable(TAT89DriverLoader& source, const std::array<bool, kInputLines>& enabled,
                    const std::array<int, kInputLines>& ranges, ScanTable& table);
