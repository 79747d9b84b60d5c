#include "recording/samplestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "recording/headerreader.h"
#include "recording/lebytes.h"
#include "recording/lh5.h"
#include "recording/recerror.h"

namespace {

// Level written into a block that could not be decompressed: a flat line in
// the middle of the range says "no data here" without inventing a signal.
constexpr uint8_t kMissingBlockLevel = 128;

// The range whose limits a first channel with an unknown range code takes
// (0..15 V).
constexpr uint8_t kCommonRangeCode = 1;

[[noreturn]] void cutHeader() {
  throw RecordingError("файл обрывается внутри заголовка (запись обрезана или это не запись)");
}

// `previous` is the descriptor read before this one, or none for the first.
bool readDescriptor(HeaderReader& in, const VersionLayout& layout, const ChannelDescriptor* previous,
                    ChannelDescriptor& d) {
  in.u8(d.id);
  in.shortText(d.name);
  in.u8(d.rangeCode);
  if (layout.hasMinMax) {
    in.i32(d.minValue);
    in.i32(d.maxValue);
  } else if (!defaultLimitsOfRange(d.rangeCode, d.minValue, d.maxValue)) {
    // A range code without limits of its own keeps those of the channel
    // before it; the first channel has none before it and takes the most
    // common range, so that its values never all read 0.
    if (previous) {
      d.minValue = previous->minValue;
      d.maxValue = previous->maxValue;
    } else {
      defaultLimitsOfRange(kCommonRangeCode, d.minValue, d.maxValue);
    }
  }
  if (layout.hasTypeCode) in.i32(d.typeCode);
  if (layout.hasDisplay) {
    in.u8(d.inverted);
    in.u8(d.traceMode);
    in.shortText(d.units);
    if (d.units.size() > 50) d.units.resize(50);
    in.f64(d.scale);
  }
  in.shortText(d.comment);
  return !in.cut();
}

bool readMarker(HeaderReader& in, StoredMarker& m) {
  in.u32(m.color);
  in.i32(m.x);
  in.i32(m.number);
  in.u32(m.position);
  in.f64(m.time);
  in.u8(m.onScreen);
  int32_t textLength = 0;
  in.i32(textLength);
  if (textLength > 0) in.bytes(m.text, textLength);
  return !in.cut();
}

// Parses everything up to the sample data. Layout errors that make the file
// unusable throw; a file that ends after the samples-per-block field is a
// channel-set file.
RecordingHeader parseHeader(HeaderReader& in) {
  RecordingHeader h;
  uint8_t headByte = 0;
  in.u8(headByte);
  HeadByte decoded = decodeHeadByte(headByte);
  h.version = decoded.version;
  int channelCount = decoded.channelCount;
  if (headByte >= 250) {
    uint8_t n = 0;
    uint32_t attachmentLength = 0;
    in.u32(h.formatWord);
    in.u8(n);
    in.u32(attachmentLength);
    in.skip(attachmentLength);
    channelCount = n;
    h.compressed = h.formatWord == kCompressedFormatWord;
  }
  if (in.cut()) cutHeader();

  VersionLayout layout = layoutOf(h.version);
  h.channels.resize(channelCount);
  for (size_t k = 0; k < h.channels.size(); ++k) {
    const ChannelDescriptor* previous = k > 0 ? &h.channels[k - 1] : nullptr;
    if (!readDescriptor(in, layout, previous, h.channels[k])) cutHeader();
  }

  if (layout.hasMarkers) {
    uint8_t markerCount = 0;
    in.u8(markerCount);
    h.markers.resize(markerCount);
    for (auto& m : h.markers)
      if (!readMarker(in, m)) cutHeader();
  }

  if (!in.i32(h.samplesPerBlock)) cutHeader();
  if (in.atEnd()) {
    h.channelSetOnly = true;
    h.dataStart = in.position();
    return h;
  }
  if (!in.u32(h.storedLength)) cutHeader();
  h.dataStart = in.position();
  if (layout.hasTotalRate && !in.atEnd()) {
    h.samplesPerBlock = kStandardSamplesPerBlock;
    if (!in.i32(h.totalRate)) cutHeader();
    h.hasTotalRate = true;
    h.dataStart = in.position();
  }
  if (h.compressed) {
    int32_t lastBlock = 0;
    if (!in.i32(lastBlock)) cutHeader();
    constexpr int64_t kEntryBytes = 12;
    if (lastBlock < 0 || (int64_t(lastBlock) + 1) * kEntryBytes > in.remaining())
      throw RecordingError("оглавление блоков сжатого файла повреждено или обрезано");
    h.blockIndex.resize(size_t(lastBlock) + 1);
    for (auto& entry : h.blockIndex) {
      in.i64(entry.filePosition);
      in.i32(entry.unitSize);
    }
    h.dataStart = in.position();
  }
  return h;
}

}  // namespace

SampleStore::~SampleStore() { close(); }

void SampleStore::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  open_ = false;
  header_ = RecordingHeader{};
  path_.clear();
  fileSize_ = 0;
  channelCount_ = 0;
  blockBytes_ = 0;
  filelen_ = 0;
  claimedLength_ = 0;
  presentBlocks_ = 0;
  freq_ = 0;
  freqDiv_ = 0;
  cursor_ = Cursor{};
  badBlocks_.clear();
  cache_.clear();
  displayHeld_.reset();
  displayData_ = nullptr;
  display_.clear();
  display_.shrink_to_fit();
  for (SaveBlock& save : saves_) {
    save.bytes.clear();
    save.bytes.shrink_to_fit();
  }
  raw_.clear();
  raw_.shrink_to_fit();
  displayBytes_ = 0;
  displayBlockStart_ = 0;
  lastBlockRate_ = 0;
  forgetSaveBlocks();
  unitsDecoded_ = 0;
}

void SampleStore::open(const std::string& path, bool keepOpen) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RecordingError(std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RecordingError("это не файл");
  }
  if (st.st_size == 0) {
    ::close(fd);
    throw RecordingError("файл пуст");
  }
  fd_ = fd;
  fileSize_ = st.st_size;
  path_ = path;
  try {
    HeaderReader in(fd_, fileSize_);
    header_ = parseHeader(in);
    deriveTimeBase();
  } catch (...) {
    close();
    throw;
  }
  open_ = true;
  cursor_.filePosition = header_.dataStart;
  if (!keepOpen) {
    ::close(fd_);
    fd_ = -1;
  }
}

void SampleStore::deriveTimeBase() {
  channelCount_ = int(header_.channels.size());
  const int n = channelCount_;
  if (header_.hasTotalRate) {
    const int32_t rate = header_.totalRate;
    freqDiv_ = rate >= 1000 ? 1 : rate > 0 ? 10 * rate : 0;
    freq_ = n > 0 ? header_.totalRate / n : 0;
  }
  blockBytes_ = int64_t(header_.samplesPerBlock) * n;
  presentBlocks_ = int64_t(header_.blockIndex.size());
  filelen_ = correctedLength();
  claimedLength_ = filelen_;
  if (filelen_ == 0) return;
  if (header_.samplesPerBlock <= 0) throw RecordingError("неверный размер блока в заголовке записи");
  if (blockBytes_ > kMaxBlockBytes) throw RecordingError("размер блока в заголовке записи слишком велик");

  if (layoutOf(header_.version).hasRatePrefix) {
    // The rate of the second block: the first is sometimes written before the
    // instrument has settled. A recording of one block has only the first.
    freq_ = blockRatePrefix(1);
    if (freq_ <= 0) freq_ = blockRatePrefix(0);
  }
  if (header_.compressed) presentBlocks_ = countPresentBlocks();
  filelen_ = uint32_t(std::min<int64_t>(filelen_, presentSampleBytes() / n));
  if (filelen_ > 0 && freq_ <= 0) throw RecordingError("в записи не указана частота дискретизации");
}

// The length field holds frames in some writers and the byte count of all
// samples in others. Whichever reading matches the sample bytes the file
// describes better wins (frames on a tie). Comparing the file size with
// N x length alone misreads short recordings, whose header outweighs their
// data.
uint32_t SampleStore::correctedLength() {
  const uint32_t length = header_.storedLength;
  const int n = channelCount_;
  if (length == 0 || n == 0) return 0;
  const int64_t described = header_.compressed ? indexedSampleBytes() : presentSampleBytes();
  const int64_t ifFrames = std::llabs(int64_t(length) * n - described);
  const int64_t ifBytes = std::llabs(int64_t(length) - described);
  return ifBytes < ifFrames ? length / uint32_t(n) : length;
}

// Sample bytes the block index describes. Every compressed block but the
// last is full and the last unit's length field tells its size, so this
// costs one small read however long the recording.
int64_t SampleStore::indexedSampleBytes() {
  const auto& index = header_.blockIndex;
  if (index.empty() || blockBytes_ <= 0) return 0;
  int64_t lastBytes = blockBytes_;
  uint8_t field[4];
  const BlockIndexEntry& last = index.back();
  if (last.unitSize >= 4 && readAt(last.filePosition, field, 4)) {
    const int32_t expanded = le::i32(field);
    if (expanded >= 0 && expanded <= blockBytes_) lastBytes = expanded;
  }
  return int64_t(index.size() - 1) * blockBytes_ + lastBytes;
}

// A file cut short loses the units at its end: they lie in the data area but
// run past the end of the file. Only that trailing run counts as cut off; a
// unit pointing elsewhere is a damaged entry, reported when it is read.
int64_t SampleStore::countPresentBlocks() const {
  const auto& index = header_.blockIndex;
  const int64_t largestUnit = int64_t(compressBound(size_t(std::max<int64_t>(0, blockBytes_))));
  int64_t present = int64_t(index.size());
  while (present > 0) {
    const BlockIndexEntry& entry = index[size_t(present - 1)];
    const bool cutOff = entry.filePosition >= header_.dataStart && entry.unitSize >= 4 &&
                        entry.unitSize <= largestUnit && entry.filePosition > fileSize_ - entry.unitSize;
    if (!cutOff) break;
    --present;
  }
  return present;
}

// Sample bytes the file really holds, whatever its length field says.
int64_t SampleStore::presentSampleBytes() {
  const int n = channelCount_;
  if (n == 0) return 0;
  if (header_.compressed)
    return presentBlocks_ == int64_t(header_.blockIndex.size()) ? indexedSampleBytes()
                                                                  : presentBlocks_ * blockBytes_;
  const int64_t dataBytes = std::max<int64_t>(0, fileSize_ - header_.dataStart);
  if (!layoutOf(header_.version).hasRatePrefix) return dataBytes - dataBytes % n;
  const int64_t stride = blockBytes_ + 4;
  const int64_t rest = std::max<int64_t>(0, dataBytes % stride - 4);
  return dataBytes / stride * blockBytes_ + rest - rest % n;
}

int64_t SampleStore::blockCount() const {
  if (header_.compressed) return presentBlocks_;
  if (header_.samplesPerBlock <= 0) return 0;
  return (int64_t(filelen_) + header_.samplesPerBlock - 1) / header_.samplesPerBlock;
}

bool SampleStore::readAt(int64_t position, void* dest, size_t size, size_t* got) {
  if (got) *got = 0;
  if (fd_ < 0 || position < 0 || position >= fileSize_) return false;
  size_t done = 0;
  auto out = static_cast<uint8_t*>(dest);
  while (done < size) {
    ssize_t n = pread(fd_, out + done, size - done, position + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (got) *got = done;
  return done == size;
}

int32_t SampleStore::blockRatePrefix(int64_t block) {
  uint8_t bytes[4];
  if (!readAt(header_.dataStart + block * (blockBytes_ + 4), bytes, 4)) return 0;
  return le::i32(bytes);
}

int64_t SampleStore::blockFilePosition(int64_t block) const {
  int64_t stride = blockBytes_ + (layoutOf(header_.version).hasRatePrefix ? 4 : 0);
  return header_.dataStart + block * stride;
}

int64_t SampleStore::wholeFrames(int64_t bytes) const {
  return channelCount_ > 0 ? bytes - bytes % channelCount_ : 0;
}

void SampleStore::seekToBlock(int64_t block) {
  if (header_.compressed)
    cursor_.nextBlock = block;
  else
    cursor_.filePosition = blockFilePosition(block);
}

int64_t SampleStore::readUncompressedBlockAt(int64_t filePosition, uint8_t* dest) {
  size_t got = 0;
  const int64_t wanted = std::min(blockBytes_, std::max<int64_t>(0, fileSize_ - filePosition));
  readAt(filePosition, dest, size_t(wanted), &got);
  return int64_t(got);
}

// A block buffer holds a whole block, but never more than the file could
// fill: a damaged header may claim huge blocks for a tiny file. A compressed
// unit may expand to a whole block whatever its own size.
void SampleStore::ensureBuffer(std::vector<uint8_t>& buffer) {
  int64_t bytes = std::max<int64_t>(0, blockBytes_);
  if (!header_.compressed) bytes = std::min(bytes, std::max<int64_t>(0, fileSize_ - header_.dataStart));
  if (int64_t(buffer.size()) != bytes) buffer.assign(size_t(bytes), 0);
}

int64_t SampleStore::decompressBlock(int64_t block, uint8_t* dest) {
  if (block < 0 || block >= blockCount()) return 0;
  const BlockIndexEntry& entry = header_.blockIndex[size_t(block)];
  // A unit can be a little larger than its block (incompressible data), never
  // much larger; anything else is a damaged index.
  const int64_t largestUnit = int64_t(compressBound(size_t(blockBytes_)));
  if (entry.unitSize < 4 || entry.unitSize > largestUnit || entry.filePosition < 0 ||
      entry.filePosition > fileSize_ - entry.unitSize)
    throw ECorruptFile();
  raw_.resize(size_t(entry.unitSize));
  if (!readAt(entry.filePosition, raw_.data(), raw_.size())) throw ECorruptFile();
  ++unitsDecoded_;
  return ::decompressBlock(raw_.data(), raw_.size(), dest, size_t(blockBytes_));
}

// A compressed block decoded once and kept; decoding errors propagate.
BlockCache::Bytes SampleStore::decodedBlock(int64_t block) {
  if (BlockCache::Bytes kept = cache_.find(block)) return kept;
  auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(std::max<int64_t>(0, blockBytes_)));
  bytes->resize(size_t(std::max<int64_t>(0, decompressBlock(block, bytes->data()))));
  bytes->shrink_to_fit();
  cache_.keep(block, bytes);
  return bytes;
}

int64_t SampleStore::expectedBlockBytes(int64_t block) const {
  int64_t frames = std::clamp<int64_t>(int64_t(filelen_) - block * header_.samplesPerBlock, 0,
                                       header_.samplesPerBlock);
  return frames * channelCount_;
}

// Nothing to read: no frames, or (then) no valid block size either.
bool SampleStore::empty() const { return filelen_ == 0 || blockBytes_ <= 0; }

int64_t SampleStore::readNextDisplayBlock() {
  displayBytes_ = 0;
  if (empty()) return 0;
  ensureBuffer(display_);
  displayHeld_.reset();
  displayData_ = display_.data();
  bool failed = false;
  int64_t bytes = 0;
  if (!header_.compressed) {
    displayBlockStart_ = cursor_.filePosition;
    if (fd_ < 0 || cursor_.filePosition >= fileSize_) return 0;
    lastBlockRate_ = freq_;
    if (layoutOf(header_.version).hasRatePrefix) {
      uint8_t prefix[4];
      if (!readAt(cursor_.filePosition, prefix, 4)) return 0;
      lastBlockRate_ = le::i32(prefix);
      cursor_.filePosition += 4;
    }
    bytes = readUncompressedBlockAt(cursor_.filePosition, display_.data());
    cursor_.filePosition += bytes;
  } else {
    const int64_t block = cursor_.nextBlock;
    displayBlockStart_ = block;
    if (fd_ < 0 || block < 0 || block >= blockCount()) return 0;
    lastBlockRate_ = freq_;
    cursor_.nextBlock = block + 1;
    if (!badBlocks_.count(block)) {
      try {
        BlockCache::Bytes decoded = decodedBlock(block);
        bytes = int64_t(decoded->size());
        // Unfiltered bytes are read where they are kept; the filter changes
        // its own copy.
        if (filter_.empty()) {
          displayHeld_ = std::move(decoded);
          displayData_ = displayHeld_->data();
        } else {
          if (bytes > 0) std::memcpy(display_.data(), decoded->data(), size_t(bytes));
        }
      } catch (const std::exception&) {
        failed = true;
        badBlocks_.insert(block);
        if (onBadBlock) onBadBlock(block);
      }
    } else {
      failed = true;
    }
    if (failed) {
      bytes = expectedBlockBytes(block);
      std::memset(display_.data(), kMissingBlockLevel, size_t(bytes));
    }
  }
  displayBytes_ = wholeFrames(bytes);
  if (!failed) applySpikeFilter(display_.data(), displayBytes_, channelCount_, filter_);
  return displayBytes_;
}

int64_t SampleStore::nextStreamBlock(uint8_t* dest) {
  if (empty()) return 0;
  if (!header_.compressed) {
    if (layoutOf(header_.version).hasRatePrefix) cursor_.filePosition += 4;
    int64_t bytes = readUncompressedBlockAt(cursor_.filePosition, dest);
    cursor_.filePosition += bytes;
    return wholeFrames(bytes);
  }
  const int64_t block = cursor_.nextBlock;
  if (block < 0 || block >= blockCount()) return 0;
  int64_t bytes = decompressBlock(block, dest);
  cursor_.nextBlock = block + 1;
  return wholeFrames(bytes);
}

void SampleStore::forgetSaveBlocks() {
  for (SaveBlock& save : saves_) {
    save.block = -1;
    save.size = 0;
  }
}

int64_t SampleStore::loadSaveBlock(int64_t block, bool filtered) {
  if (empty()) return 0;
  // Without a filter the filtered samples are the samples.
  filtered = filtered && !filter_.empty();
  ++saveClock_;
  for (size_t i = 0; i < saves_.size(); ++i)
    if (saves_[i].block == block && saves_[i].filtered == filtered) {
      saves_[i].used = saveClock_;
      current_ = i;
      return saves_[i].size;
    }
  // The block used longest ago makes room.
  current_ = 0;
  for (size_t i = 1; i < saves_.size(); ++i)
    if (saves_[i].used < saves_[current_].used) current_ = i;
  SaveBlock& save = saves_[current_];
  ensureBuffer(save.bytes);
  save.block = -1;
  save.size = 0;
  save.used = saveClock_;
  int64_t bytes = 0;
  if (header_.compressed) {
    const BlockCache::Bytes decoded = decodedBlock(block);
    bytes = int64_t(decoded->size());
    if (bytes > 0) std::memcpy(save.bytes.data(), decoded->data(), size_t(bytes));  // an empty unit has no data
  } else {
    int64_t position = blockFilePosition(block);
    if (layoutOf(header_.version).hasRatePrefix) position += 4;
    bytes = readUncompressedBlockAt(position, save.bytes.data());
  }
  bytes = wholeFrames(bytes);
  if (filtered) applySpikeFilter(save.bytes.data(), bytes, channelCount_, filter_);
  save.block = block;
  save.filtered = filtered;
  save.size = bytes;
  return bytes;
}

void SampleStore::noteBadBlock(int64_t block) {
  if (!badBlocks_.insert(block).second) return;
  if (onBadBlock) onBadBlock(block);
}

int64_t SampleStore::copyFrames(uint64_t first, int64_t count, uint8_t* dest) {
  if (empty() || fd_ < 0 || count <= 0 || first >= filelen_) return 0;
  count = std::min<int64_t>(count, int64_t(filelen_ - first));
  const int64_t n = channelCount_, framesPerBlock = header_.samplesPerBlock;
  int64_t done = 0;
  while (done < count) {
    const int64_t frame = int64_t(first) + done;
    const int64_t block = frame / framesPerBlock, inBlock = frame % framesPerBlock;
    const int64_t run = std::min(count - done, framesPerBlock - inBlock);
    uint8_t* out = dest + done * n;
    if (!header_.compressed) {
      int64_t position = blockFilePosition(block) + inBlock * n;
      if (layoutOf(header_.version).hasRatePrefix) position += 4;
      size_t got = 0;
      readAt(position, out, size_t(run * n), &got);
      if (int64_t(got) < run * n) return done + int64_t(got) / n;
    } else {
      BlockCache::Bytes decoded;
      if (!badBlocks_.count(block)) {
        try {
          decoded = decodedBlock(block);
        } catch (const std::exception&) {
          noteBadBlock(block);
        }
      }
      if (!decoded) {
        std::memset(out, kMissingBlockLevel, size_t(run * n));
      } else {
        const int64_t held = std::max<int64_t>(0, int64_t(decoded->size()) / n - inBlock);
        if (held > 0) std::memcpy(out, decoded->data() + inBlock * n, size_t(std::min(run, held) * n));
        if (held < run) return done + held;
      }
    }
    done += run;
  }
  return done;
}

uint8_t SampleStore::rawSample(uint64_t frame, int channel, bool filtered) {
  if (channel < 0 || channel >= channelCount_ || header_.samplesPerBlock <= 0 || fd_ < 0) return 0;
  const uint64_t framesPerBlock = uint64_t(header_.samplesPerBlock);
  int64_t bytes = loadSaveBlock(int64_t(frame / framesPerBlock), filtered);
  int64_t offset = int64_t(frame % framesPerBlock) * channelCount_ + channel;
  return offset < bytes ? saves_[current_].bytes[size_t(offset)] : 0;
}

void applySpikeFilter(uint8_t* block, int64_t bytes, int frameBytes,
                      const std::vector<SpikeFilterChannel>& channels) {
  const int64_t n = frameBytes;
  for (const auto& ch : channels) {
    const int threshold = ch.threshold;
    const int64_t width = ch.width;
    if (threshold == 0 || width <= 1) continue;
    const int64_t reach = width * n;
    for (int64_t p = ch.byteIndex; p + reach < bytes; p += n) {
      const int a = block[p];
      const int b = block[p + reach];
      if (std::abs(a - b) >= threshold) continue;
      for (int64_t f = 1; f < width; ++f) {
        uint8_t& g = block[p + f * n];
        if (std::abs(a - g) >= threshold || std::abs(g - b) >= threshold) g = uint8_t(a);
      }
    }
  }
}
