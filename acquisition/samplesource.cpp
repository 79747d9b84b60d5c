/*
 * Turns the settings page's choices into read sizes, rate divisors and scan tables, and serves the
 * live modes' raw samples through TAT89DriverLoader. A replay reads either a file's raw bytes with
 * pread or the decoded blocks of a SampleStore, and loops back to the start at the end. Instrument
 * calls pass through instrument(). A scan table built by makeScanTable tells convertBlock which
 * input and range each byte of a block belongs to, so that the byte can be looked up in CodeTable.
 * buildScanTable sets the block size, then the ranges, then the start word, in that order.
 * CurrentSource is the shared pointer to the active source, and a destroyed source clears it.
 */
#include "acquisition/samplesource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "view/oscmodel.h"
#include "recording/samplestore.h"

TAT89DriverLoader* CurrentSource = nullptr;

// Rounds down to whole scans so that a read never splits a scan: with 3 channels, 32768 / 3 * 3
// gives 32766. A channel count of zero or less gets the whole device block.
int BlockSize(int channelCount) {
  if (channelCount <= 0) return kDeviceBlockSize;
  return kDeviceBlockSize / channelCount * channelCount;
}

int32_t RateDivisor(int itemIndex) {
  // An index outside the table gives 1, the fastest rate. Traced through totalRate, index 3 gives
  // 400000 / 8 = 50000, index 7 gives 1, and indices 8 to 10 give 0.
  static constexpr int32_t kDivisors[] = {1, 2, 4, 8, 16, 32, 64, 400000, 4000000, 12000000, 24000000};
  if (itemIndex < 0 || itemIndex >= int(std::size(kDivisors))) return 1;
  return kDivisors[itemIndex];
}

// A divisor of zero or less counts as 1, which keeps the division defined.
int32_t totalRate(int32_t rateDivisor) { return rateDivisor > 0 ? 400000 / rateDivisor : 400000; }

int ChannelOffset(bool replay, bool offsetTicked, int offsetValue) {
  if (replay) return 0;
  return offsetTicked ? offsetValue : 1;
}

ScanTable makeScanTable(const std::array<bool, kInputLines>& enabled, const std::array<int, kInputLines>& ranges) {
  ScanTable table;
  std::vector<uint8_t> lines;
  // Input k sets bit k - 1 of the mask. With inputs 2, 5 and 7 enabled, lines is {1, 4, 6} and the
  // mask is 0x52.
  for (int k = 1; k <= kInputLines; ++k) {
    if (!enabled[size_t(k - 1)]) continue;
    table.ChannelMask = uint8_t(table.ChannelMask | (1u << (k - 1)));
    lines.push_back(uint8_t(k - 1));
  }
  table.EnabledCount = int(lines.size());
  if (lines.empty()) return table;
  // Ranges are clamped to 0..10 so that convertBlock's lookups stay inside CodeTable even for a
  // stray range value.
  auto rangeOf = [&](uint8_t line) { return uint8_t(std::clamp(ranges[line], 0, kMaxRanges - 1)); };
  // The block's first byte is the last input's sample of the previous scan.
  table.ScanChannel[0] = lines.back();
  table.ScanRange[0] = rangeOf(lines.back());
  // All 65536 entries are filled, not just one block's worth, so convertBlock can index by
  // position alone. With lines {1, 4, 6}, entries 1, 2, 3, 4 hold 1, 4, 6, 1.
  for (size_t i = 1; i < table.ScanChannel.size(); ++i) {
    const uint8_t line = lines[(i - 1) % lines.size()];
    table.ScanChannel[i] = line;
    table.ScanRange[i] = rangeOf(line);
  }
  return table;
}

void convertBlock(uint8_t* block, int bytes, const ScanTable& table, const CodeTableArray& codes) {
  for (int i = 0; i < bytes; ++i) {
    // Byte i uses entry i modulo the table length, so the table's phase is tied to the block's
    // first byte. ScanChannel is at most 7 and ScanRange at most 10, so each index stays in
    // bounds.
    const size_t entry = size_t(i) % kScanTableEntries;
    block[i] = codes[table.ScanRange[entry]][table.ScanChannel[entry]][block[i]];
  }
}

// --- The source ---

TAT89DriverLoader::TAT89DriverLoader() = default;

// The instrument's connection belongs to ConnectDevice / DisconnectDevice,
// not to a source: a live mode that frees the source it made must not
// release the instrument with it.
TAT89DriverLoader::~TAT89DriverLoader() {
  // Close releases only the replay file or stream. CurrentSource is cleared only when it points
  // here, so that it never dangles.
  Close();
  if (CurrentSource == this) CurrentSource = nullptr;
}

void TAT89DriverLoader::message(const std::string& text) const {
  if (onmessage) onmessage(text);
}

bool TAT89DriverLoader::Open(const std::string& fileName, int32_t startOffset) {
  // Closing first means that a second Open does not leak the previous descriptor or stream.
  Close();
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only regular files are accepted, because the replay relies on fstat's size to know where the
  // end is.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    // The same text whatever went wrong: the handle is not valid.
    message(std::strerror(EBADF));
    return false;
  }
  fd_ = fd;
  fileSize_ = st.st_size;
  startOffset_ = startOffset;
  // Rewind counts itself as a rewind, so rewinds_ is zeroed after it and an open does not count as
  // a pass. isOpen_ is set last, after every field is ready.
  Rewind();
  rewinds_ = 0;
  isOpen_ = true;
  return true;
}

bool TAT89DriverLoader::OpenRecording(const std::string& path) {
  Close();
  auto store = std::make_unique<SampleStore>();
  try {
    store->open(path, true);
  } catch (const std::exception& e) {
    message(e.what());
    return false;
  }
  const RecordingHeader& header = store->header();
  // An uncompressed recording whose blocks carry no rate prefix is plain sample bytes after its
  // header. It is replayed through Open from dataStart, and the store is released first.
  if (!header.compressed && !layoutOf(header.version).hasRatePrefix) {
    const int64_t dataStart = store->dataStart();
    store.reset();
    // startOffset is 32-bit, so the data offset is capped at INT32_MAX.
    return Open(path, int32_t(std::min<int64_t>(dataStart, INT32_MAX)));
  }
  stream_ = std::move(store);
  // The decode buffer holds one block. A negative block size gives an empty buffer.
  decoded_.assign(size_t(std::max<int64_t>(0, stream_->blockBytes())), 0);
  startOffset_ = int32_t(std::min<int64_t>(stream_->dataStart(), INT32_MAX));
  Rewind();
  rewinds_ = 0;
  isOpen_ = true;
  return true;
}

void TAT89DriverLoader::Rewind() {
  filePosition_ = startOffset_;
  totalRead_ = 0;
  ++rewinds_;
  // For a stream, seeking to block 0 and emptying the decoded buffer makes the next read decode
  // from the first block again.
  if (stream_) {
    stream_->seekToBlock(0);
    decodedBytes_ = decodedAt_ = 0;
  }
}

void TAT89DriverLoader::Close() {
  // fd_ is set to -1 after closing, so a second Close or the destructor does not close the
  // descriptor twice.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_.reset();
  decoded_.clear();
  badBlocks_.clear();
  decodedBytes_ = decodedAt_ = 0;
  isOpen_ = false;
}

int TAT89DriverLoader::Read(uint8_t* destination, int count, uint8_t scanSize, int /*reserved*/) {
  if (!isOpen_) return -1;
  if (count <= 0) return 0;
  return stream_ ? readStream(destination, count, scanSize) : readRaw(destination, count, scanSize);
}

int TAT89DriverLoader::readRaw(uint8_t* destination, int count, uint8_t scanSize) {
  // Reaching the end rewinds before reading, which is how the raw replay loops. The end is never
  // read into the same call as the start.
  if (filePosition_ >= fileSize_) Rewind();
  const int64_t remaining = std::max<int64_t>(0, fileSize_ - filePosition_);
  const int wanted = int(std::min<int64_t>(count, remaining));
  int64_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(fd_, destination + got, size_t(wanted - got), off_t(filePosition_ + got));
    // A read interrupted by a signal is retried. A zero-byte read ends the loop early with what
    // was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      message(std::strerror(errno));
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  // The position advances by every byte read, including a partial scan trimmed below. For example,
  // with 1000 bytes left and scanSize 3, 999 are returned, the last byte is skipped, and the next
  // call rewinds.
  filePosition_ += got;
  if (filePosition_ >= fileSize_ && scanSize > 0) got -= got % scanSize;
  totalRead_ += uint32_t(got);
  return int(got);
}

// The next block that decodes, looping at the end. A damaged block is
// reported once and skipped, as the recorder skips it; false when a whole
// round through the recording gave nothing.
bool TAT89DriverLoader::fillDecoded() {
  static constexpr int kRoundsWithoutData = 2;
  int ends = 0;
  // Every block may be tried twice: from the cursor to the end, then from
  // the start round to the cursor.
  for (int64_t tries = 0; tries <= 2 * stream_->blockCount() + 2; ++tries) {
    const int64_t block = stream_->cursor().nextBlock;
    int64_t bytes = 0;
    try {
      bytes = stream_->nextStreamBlock(decoded_.data());
    } catch (const std::exception&) {
      // The set makes each damaged block's message appear once, however many passes replay it. The
      // cursor is moved past the block by hand because the failed decode did not advance it.
      if (badBlocks_.insert(block).second) message(badBlockMessage(block));
      SampleStore::Cursor next = stream_->cursor();
      next.nextBlock = block + 1;
      stream_->setCursor(next);
      continue;
    }
    if (bytes > 0) {
      decodedBytes_ = bytes;
      decodedAt_ = 0;
      return true;
    }
    // The first empty read is the recording's end and triggers a rewind, which also counts in
    // rewinds_. A second empty read in the same call means a full round gave nothing.
    if (++ends >= kRoundsWithoutData) return false;
    Rewind();
  }
  return false;
}

bool TAT89DriverLoader::streamAtEnd() const {
  const SampleStore::Cursor c = stream_->cursor();
  // A compressed store ends by block index, and a plain store ends by file position.
  return stream_->compressed() ? c.nextBlock >= stream_->blockCount() : c.filePosition >= stream_->fileSize();
}

int TAT89DriverLoader::readStream(uint8_t* destination, int count, uint8_t scanSize) {
  if (decodedAt_ >= decodedBytes_ && !fillDecoded()) {
    // A failure to fill after some block has thrown returns -1, which stops the live mode.
    // Otherwise the recording simply has no samples, and the caller gets 0.
    if (!badBlocks_.empty()) return -1;  // nothing in the recording decodes
    return 0;                            // a recording without samples
  }
  int64_t n = std::min<int64_t>(count, decodedBytes_ - decodedAt_);
  std::memcpy(destination, decoded_.data() + decodedAt_, size_t(n));
  decodedAt_ += n;
  // The trim applies only to the recording's last decoded bytes. The trimmed bytes are still
  // consumed, so the next read starts a new pass on a scan boundary.
  const bool atEnd = decodedAt_ >= decodedBytes_ && streamAtEnd();
  if (atEnd && scanSize > 0) n -= n % scanSize;
  totalRead_ += uint32_t(n);
  return int(n);
}

// --- The instrument ---

int TAT89DriverLoader::SetBlockSize(int size) { return instrument().SetBlockSize(size); }
void TAT89DriverLoader::SetMode(uint16_t mode) { instrument().SetMode(mode); }
void TAT89DriverLoader::Halt() { instrument().Halt(); }

void TAT89DriverLoader::CloseDevice() { instrument().CloseDevice(); }

void TAT89DriverLoader::setInputRanges(const std::array<int, kInputLines>& ranges) {
  instrument().setInputRanges(ranges);
}

int TAT89DriverLoader::readDevice(uint8_t* destination, int count, uint8_t scanSize, int reserved) {
  return instrument().Read(destination, count, scanSize, reserved);
}

void ResetDevice(TAT89DriverLoader& source, const std::function<void()>& processMessages) {
  // Without an instrument, nothing is sent and the source is left untouched.
  if (!DevicePresent) return;
  source.SetMode(kModeStop);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  source.SetBlockSize(kDeviceBlockSize);
  source.SetMode(kModeReinit);
  if (processMessages) processMessages();
  source.SetBlockSize(kDeviceBlockSize);
}

bool DeviceHealthCheck::CheckDevice(TAT89DriverLoader& source, const std::function<void()>& processMessages) {
  if (!DevicePresent) return false;
  const int answer = source.SetBlockSize(kDeviceBlockSize);
  bool result = false;
  // A positive answer resets at once. A negative answer returns false without a reset, after
  // pumping messages.
  if (answer > 0) {
    ResetDevice(source, processMessages);
    result = true;
  } else if (answer == 0) {
    // An instrument that misses an answer now and then is still there.
    if (++emptyAnswers_ < 3) return false;
    ResetDevice(source, processMessages);
    result = true;
  }
  if (processMessages) processMessages();
  return result;
}

bool buildScanTable(TAT89DriverLoader& source, const std::array<bool, kInputLines>& enabled,
                    const std::array<int, kInputLines>& ranges, ScanTable& table) {
  // Only a negative answer counts as a refusal; a zero answer carries on.
  if (source.SetBlockSize(kDeviceBlockSize) < 0) return false;
  table = makeScanTable(enabled, ranges);
  // With no input enabled, false is returned before the instrument is told anything.
  if (table.EnabledCount == 0) return false;
  // The ranges are sent before the start word so that the scans begin on the new ranges.
  source.setInputRanges(ranges);
  source.SetMode(modeStart(table.ChannelMask));
  return true;
}
