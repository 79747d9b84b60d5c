/*
 * Writes a version-251 recording in this order: the header, a count of index entries, a
 * zero-filled index, then one compressed unit per block of kStandardSamplesPerBlock frames. The
 * constructor fixes the total size from frameCount; appendFrames may then be called any number of
 * times with any split of the bytes; finish is called once, writing the real index over the
 * placeholder and committing. finish throws when the appended bytes differ from the size declared
 * at construction.
 */
#include "recording/compressedwriter.h"

#include <limits>

#include "recording/headerwriter.h"
#include "recording/lebytes.h"
#include "recording/lh5.h"
#include "recording/recerror.h"

namespace {
constexpr int64_t kIndexEntryBytes = 12;  // i64 file position + i32 unit size
}

CompressedRecordingWriter::CompressedRecordingWriter(const std::string& path, Setup setup)
    : setup_(std::move(setup)), out_(path) {
  const size_t n = setup_.channels.size();
  if (n == 0) throw RecordingError("нет каналов для записи");
  const uint64_t totalBytes = setup_.frameCount * n;
  // The length field counts sample bytes in 32 bits.
  if (totalBytes > std::numeric_limits<uint32_t>::max())
    throw RecordingError("запись слишком длинная для одного файла");
  blockBytes_ = size_t(kStandardSamplesPerBlock) * n;
  // Rounds up, so a short last block still counts as a whole block.
  const uint64_t blocks = (totalBytes + blockBytes_ - 1) / blockBytes_;

  HeaderToWrite header;
  header.version = kVersion251;
  header.channels = setup_.channels;
  header.markers = setup_.markers;
  header.length = uint32_t(totalBytes);
  header.totalRate = setup_.totalRate;
  std::vector<uint8_t> bytes = encodeHeader(header);
  le::Writer count;
  // A recording without frames still has one (empty) index entry: the
  // count field stores blocks - 1.
  const uint64_t entries = blocks == 0 ? 1 : blocks;
  count.i32(int32_t(entries - 1));
  out_.write(bytes.data(), bytes.size());
  out_.write(count.bytes().data(), count.bytes().size());
  indexPosition_ = out_.position();
  // Reserves room for the index so that the units start right after it; finish writes the entries
  // into this space with writeAt.
  std::vector<uint8_t> placeholder(size_t(entries * kIndexEntryBytes), 0);
  out_.write(placeholder.data(), placeholder.size());
  index_.reserve(size_t(entries));
  block_.reserve(blockBytes_);
}

CompressedRecordingWriter::~CompressedRecordingWriter() = default;

void CompressedRecordingWriter::appendFrames(const uint8_t* bytes, size_t byteCount) {
  bytesAppended_ += byteCount;
  while (byteCount > 0) {
    // A call may end in the middle of a block; the block is flushed the moment it is full, so only
    // the last one can be short.
    size_t take = std::min(byteCount, blockBytes_ - block_.size());
    block_.insert(block_.end(), bytes, bytes + take);
    bytes += take;
    byteCount -= take;
    if (block_.size() == blockBytes_) flushBlock();
  }
}

void CompressedRecordingWriter::flushBlock() {
  std::vector<uint8_t> unit = compressBlock(block_.data(), block_.size());
  // Each entry holds the file position where its unit starts and the unit's compressed size.
  index_.push_back({out_.position(), int32_t(unit.size())});
  out_.write(unit.data(), unit.size());
  block_.clear();
}

void CompressedRecordingWriter::finish() {
  if (!block_.empty()) flushBlock();
  const uint64_t expected = setup_.frameCount * setup_.channels.size();
  if (bytesAppended_ != expected)
    throw RecordingError("число записанных кадров не совпадает с заявленным");
  // With no bytes at all the index would be empty, while the constructor counted one entry; one
  // empty unit supplies it.
  if (index_.empty()) flushBlock();  // an empty recording holds one empty unit
  le::Writer entries;
  for (const auto& entry : index_) {
    entries.i64(entry.filePosition);
    entries.i32(entry.unitSize);
  }
  out_.writeAt(indexPosition_, entries.bytes().data(), entries.bytes().size());
  out_.commit();
}
