#include "recording/recwriter.h"

#include <algorithm>
#include <cstdint>

#include "recording/channels.h"
#include "recording/formatfloat.h"
#include "recording/headerwriter.h"
#include "recording/lebytes.h"
#include "recording/recerror.h"
#include "recording/safefile.h"

int savedVersion(int sourceVersion, bool hasMarkers) {
  if ((hasMarkers && sourceVersion < kVersion240) || sourceVersion > kVersion200) return kVersion240;
  return sourceVersion;
}

std::vector<StoredMarker> markersForRange(const std::vector<StoredMarker>& markers, uint64_t first,
                                          uint64_t second, int32_t freq) {
  if (second <= first) return markers;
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

namespace {

// Copies frames [first, first + frames) block by block through the save
// buffer. Versions 0 and 100 are written in blocks of SamplesPerBlock frames,
// each after the rate of the source block its first frame comes from.
void copyFrames(SafeFileWriter& out, SampleStore& store, int version, uint64_t first,
                uint64_t frames, bool spikeFilter) {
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

  uint64_t frame = first;
  const uint64_t end = first + frames;
  while (frame < end) {
    const int64_t block = int64_t(frame / framesPerBlock);
    const int64_t bytes = store.loadSaveBlock(block, spikeFilter);
    const uint64_t blockFirst = uint64_t(block) * framesPerBlock;
    const uint64_t available = uint64_t(bytes / n);
    if (frame - blockFirst >= available) break;  // the source ends early
    const uint64_t take = std::min(end, blockFirst + available) - frame;
    const uint8_t* data = store.saveBuffer() + (frame - blockFirst) * n;
    if (!ratePrefix) {
      out.write(data, take * n);
    } else {
      for (uint64_t done = 0; done < take;) {
        if (outBlock.empty())
          outBlockRate = sourceHasPrefix ? store.blockRatePrefix(block) : store.freq();
        uint64_t room = framesPerBlock - outBlock.size() / n;
        uint64_t part = std::min(room, take - done);
        outBlock.insert(outBlock.end(), data + done * n, data + (done + part) * n);
        done += part;
        if (outBlock.size() / n == framesPerBlock) flushOutBlock();
      }
    }
    frame += take;
  }
  if (!outBlock.empty()) flushOutBlock();
  if (frame < end) throw RecordingError("запись короче, чем указано в её заголовке");
}

}  // namespace

void writeRecordingFile(const std::string& path, RecordingSource& source, uint64_t first,
                        uint64_t second, bool spikeFilter) {
  SampleStore& store = source.store;
  if (first > second) std::swap(first, second);
  const bool range = second > first;
  second = std::min<uint64_t>(second, source.filelen);
  first = std::min<uint64_t>(first, second);
  const uint64_t frames = range ? second - first : source.filelen;

  HeaderToWrite header;
  header.version = savedVersion(store.version(), !source.markers.empty());
  header.channels = source.channels;
  header.markers = range ? markersForRange(source.markers, first, second, source.freq) : source.markers;
  header.samplesPerBlock = store.samplesPerBlock();
  header.length = uint32_t(frames);
  const int64_t totalRate = int64_t(source.freq) * int64_t(source.channels.size());
  if (layoutOf(header.version).hasTotalRate && totalRate > INT32_MAX)
    throw RecordingError("частота дискретизации записи слишком велика");
  header.totalRate = int32_t(totalRate);
  if (int(source.channels.size()) != store.channelCount())
    throw RecordingError("число каналов не совпадает с записью");

  SafeFileWriter out(path);
  std::vector<uint8_t> bytes = encodeHeader(header);
  out.write(bytes.data(), bytes.size());
  copyFrames(out, store, header.version, range ? first : 0, frames, spikeFilter);
  out.commit();
}

void writeRecordingText(const std::string& path, RecordingSource& source, int32_t screenLengthMS) {
  SampleStore& store = source.store;
  const int n = store.channelCount();
  SafeFileWriter out(path);
  std::string text = "chcnt=" + std::to_string(n) + "\r\nfreq=" + std::to_string(source.freq) + "\r\n";
  const int64_t screenFrames = int64_t(source.freq) * screenLengthMS / 1000;
  const int64_t lastFrame = int64_t(source.filelen) - screenFrames;
  for (int64_t frame = 1; frame <= lastFrame; ++frame) {
    for (int k = 0; k < n; ++k) {
      const ChannelDescriptor& ch = source.channels[size_t(k)];
      const std::string& format =
          size_t(k) < source.valueFormats.size() ? source.valueFormats[size_t(k)] : "0.00";
      uint8_t raw = store.rawSample(uint64_t(frame), k);
      text += formatFloat(format, double(ValueOfRaw(raw, ch.minValue, ch.maxValue)));
      text += ' ';
    }
    text += "\r\n";
    if (text.size() > (1u << 20)) {
      out.write(text.data(), text.size());
      text.clear();
    }
  }
  out.write(text.data(), text.size());
  out.commit();
}

void writeChannelSetFile(const std::string& path, const std::vector<ChannelDescriptor>& channels,
                         int32_t samplesPerBlock) {
  HeaderToWrite header;
  header.version = kVersion230;
  header.channels = channels;
  header.samplesPerBlock = samplesPerBlock;
  header.channelSetOnly = true;
  std::vector<uint8_t> bytes = encodeHeader(header);
  SafeFileWriter out(path);
  out.write(bytes.data(), bytes.size());
  out.commit();
}
