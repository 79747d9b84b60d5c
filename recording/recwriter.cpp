#include "recording/recwriter.h"

#include <algorithm>
#include <cstdint>

#include "recording/channels.h"
#include "recording/compressedwriter.h"
#include "recording/formatfloat.h"
#include "recording/headerwriter.h"
#include "recording/lebytes.h"
#include "recording/lh5.h"
#include "recording/recerror.h"
#include "recording/safefile.h"

int savedVersion(int sourceVersion, bool hasMarkers, size_t channelCount) {
  int version = sourceVersion;
  if ((hasMarkers && sourceVersion < kVersion240) || sourceVersion > kVersion200) version = kVersion240;
  if (channelCount > size_t(maxChannelsOfVersion(version))) version = kVersion250;
  return version;
}

std::vector<StoredMarker> markersForRange(const std::vector<StoredMarker>& markers, uint64_t first,
                                          uint64_t second, int32_t freq) {
  // A marker's time is its frame over the rate; it moves with its frame.
  const double shift = freq > 0 ? double(first) / freq : 0;
  std::vector<StoredMarker> kept;
  for (const auto& m : markers) {
    if (m.position <= first || m.position >= second) continue;
    StoredMarker moved = m;
    moved.position = uint32_t(m.position - first);
    moved.time = m.time - shift;
    kept.push_back(std::move(moved));
  }
  return kept;
}

std::vector<StoredMarker> markersThatFit(std::vector<StoredMarker> markers, size_t& leftOut) {
  leftOut = 0;
  if (markers.size() <= kMaxStoredMarkers) return markers;
  std::stable_sort(markers.begin(), markers.end(),
                   [](const StoredMarker& a, const StoredMarker& b) { return a.position < b.position; });
  leftOut = markers.size() - kMaxStoredMarkers;
  markers.resize(kMaxStoredMarkers);
  return markers;
}

namespace {

std::string markersLeftOutMessage(size_t leftOut) {
  return "В файле записи помещается не больше " + std::to_string(kMaxStoredMarkers) +
         " маркеров: сохраняются первые " + std::to_string(kMaxStoredMarkers) + ", не сохранено маркеров: " +
         std::to_string(leftOut) + ".";
}

// The markers the file will hold; the source's listener hears of any left
// out before anything is written.
std::vector<StoredMarker> markersToWrite(RecordingSource& source, std::vector<StoredMarker> markers) {
  size_t leftOut = 0;
  markers = markersThatFit(std::move(markers), leftOut);
  if (leftOut > 0 && source.onmessage) source.onmessage(markersLeftOutMessage(leftOut));
  return markers;
}

void requireMatchingChannels(const RecordingSource& source) {
  if (int(source.channels.size()) != source.store.channelCount())
    throw RecordingError("число каналов не совпадает с записью");
}

// A file without channels cannot be read back: its head byte would decode as
// another version.
void requireChannels(const RecordingSource& source) {
  if (source.channels.empty()) throw SourceRecordingError("в записи нет ни одного канала: сохранять нечего");
  requireMatchingChannels(source);
}

// Hands frames [first, first + count) of the source to `take`, one run of
// whole frames per source block, read through the save buffer.
template <typename Take>
void forEachFrameRun(SampleStore& store, uint64_t first, uint64_t count, bool filtered, Take&& take) {
  const int n = store.channelCount();
  const uint64_t framesPerBlock = uint64_t(store.samplesPerBlock());
  if (count == 0) return;
  if (n <= 0 || store.samplesPerBlock() <= 0) throw SourceRecordingError("в записи нет кадров");
  uint64_t frame = first;
  const uint64_t end = first + count;
  while (frame < end) {
    const int64_t block = int64_t(frame / framesPerBlock);
    int64_t bytes = 0;
    try {
      bytes = store.loadSaveBlock(block, filtered);
    } catch (const ECorruptFile&) {
      throw SourceRecordingError(damagedBlockText(block));
    }
    const uint64_t blockFirst = uint64_t(block) * framesPerBlock;
    const uint64_t available = uint64_t(bytes / n);
    if (frame - blockFirst >= available) throw SourceRecordingError("запись короче, чем указано в её заголовке");
    const uint64_t run = std::min(end, blockFirst + available) - frame;
    take(store.saveBuffer() + (frame - blockFirst) * n, run, block);
    frame += run;
  }
}

// Copies frames [first, first + frames). Versions 0 and 100 are written in
// blocks of SamplesPerBlock frames, each after the rate of the source block
// its first frame comes from.
void copyFrames(SafeFileWriter& out, SampleStore& store, int version, uint64_t first, uint64_t frames,
                bool spikeFilter) {
  const int n = store.channelCount();
  const uint64_t framesPerBlock = uint64_t(store.samplesPerBlock());
  const bool ratePrefix = layoutOf(version).hasRatePrefix;
  const bool sourceHasPrefix = layoutOf(store.version()).hasRatePrefix;
  std::vector<uint8_t> outBlock;
  int32_t outBlockRate = 0;

  auto flushOutBlock = [&] {
    le::Writer prefix;
    prefix.i32(outBlockRate);
    out.write(prefix.bytes().data(), 4);
    out.write(outBlock.data(), outBlock.size());
    outBlock.clear();
  };

  forEachFrameRun(store, first, frames, spikeFilter, [&](const uint8_t* data, uint64_t run, int64_t block) {
    if (!ratePrefix) {
      out.write(data, run * n);
      return;
    }
    for (uint64_t done = 0; done < run;) {
      if (outBlock.empty()) outBlockRate = sourceHasPrefix ? store.blockRatePrefix(block) : store.freq();
      const uint64_t room = framesPerBlock - outBlock.size() / n;
      const uint64_t part = std::min(room, run - done);
      outBlock.insert(outBlock.end(), data + done * n, data + (done + part) * n);
      done += part;
      if (outBlock.size() / n == framesPerBlock) flushOutBlock();
    }
  });
  if (!outBlock.empty()) flushOutBlock();
}

int32_t totalRateOf(const RecordingSource& source) {
  const int64_t totalRate = int64_t(source.freq) * int64_t(source.channels.size());
  if (totalRate > INT32_MAX) throw SourceRecordingError("частота дискретизации записи слишком велика");
  return int32_t(totalRate);
}

}  // namespace

void writeRecordingFile(const std::string& path, RecordingSource& source, uint64_t first,
                        uint64_t second, bool spikeFilter) {
  SampleStore& store = source.store;
  requireChannels(source);
  if (first > second) std::swap(first, second);
  const bool range = second > first;
  uint64_t from = 0, to = source.filelen;
  if (range) {
    to = std::min<uint64_t>(second, source.filelen);
    from = std::min(first, to);
    if (from == to)
      throw SourceRecordingError("кадры с " + std::to_string(first) + " по " + std::to_string(second) +
                                 " лежат за концом записи (в ней " + std::to_string(source.filelen) +
                                 " кадров): сохранять нечего");
  }

  HeaderToWrite header;
  header.version = savedVersion(store.version(), !source.markers.empty(), source.channels.size());
  if (layoutOf(header.version).hasTotalRate) header.totalRate = totalRateOf(source);
  header.channels = source.channels;
  if (layoutOf(header.version).hasMarkers)
    header.markers = markersToWrite(source, range ? markersForRange(source.markers, from, to, source.freq)
                                                  : source.markers);
  header.samplesPerBlock = store.samplesPerBlock();
  header.length = uint32_t(to - from);
  std::vector<uint8_t> bytes = encodeHeader(header);

  SafeFileWriter out(path);
  out.write(bytes.data(), bytes.size());
  copyFrames(out, store, header.version, from, to - from, spikeFilter);
  out.commit();
}

void writeCompressedRecording(const std::string& path, RecordingSource& source) {
  requireChannels(source);
  CompressedRecordingWriter::Setup setup;
  setup.channels = source.channels;
  setup.markers = markersToWrite(source, source.markers);
  setup.totalRate = totalRateOf(source);
  setup.frameCount = source.filelen;
  CompressedRecordingWriter writer(path, std::move(setup));
  const int n = source.store.channelCount();
  forEachFrameRun(source.store, 0, source.filelen, false,
                  [&](const uint8_t* data, uint64_t run, int64_t) { writer.appendFrames(data, run * n); });
  writer.finish();
}

void writeRecordingText(const std::string& path, RecordingSource& source) {
  SampleStore& store = source.store;
  requireMatchingChannels(source);
  const int n = store.channelCount();
  std::vector<std::string> formats(size_t(n), "0.00");
  for (size_t k = 0; k < formats.size() && k < source.valueFormats.size(); ++k) formats[k] = source.valueFormats[k];

  SafeFileWriter out(path);
  std::string text = "chcnt=" + std::to_string(n) + "\r\nfreq=" + std::to_string(source.freq) + "\r\n";
  forEachFrameRun(store, 0, source.filelen, false, [&](const uint8_t* data, uint64_t run, int64_t) {
    for (uint64_t f = 0; f < run; ++f, data += n) {
      for (int k = 0; k < n; ++k) {
        const ChannelDescriptor& ch = source.channels[size_t(k)];
        text += formatFloat(formats[size_t(k)], double(valueOfRaw(data[k], ch.minValue, ch.maxValue)));
        text += ' ';
      }
      text += "\r\n";
      if (text.size() > (1u << 20)) {
        out.write(text.data(), text.size());
        text.clear();
      }
    }
  });
  out.write(text.data(), text.size());
  out.commit();
}

void writeChannelSetFile(const std::string& path, const std::vector<ChannelDescriptor>& channels,
                         int32_t samplesPerBlock) {
  HeaderToWrite header;
  header.version = channels.size() > size_t(maxChannelsOfVersion(kVersion230)) ? kVersion250 : kVersion230;
  header.channels = channels;
  header.samplesPerBlock = samplesPerBlock;
  header.channelSetOnly = true;
  std::vector<uint8_t> bytes = encodeHeader(header);
  SafeFileWriter out(path);
  out.write(bytes.data(), bytes.size());
  out.commit();
}
