// The drawing pass over 10,000,000 frames of 8 channels.
//
// BM_ReadAndSumFloor: reading those bytes from the page cache and summing
// them, the memory-bound floor a pass cannot beat. BM_DrawPass/0 is the full
// pass over an uncompressed recording, BM_DrawPass/1 over a compressed one
// (decoding dominates). BM_ScrollTenth scrolls forward by a tenth of a screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <emmintrin.h>

#include <cmath>
#include <filesystem>

#include "recording/compressedwriter.h"
#include "view/oscmodel.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/drawpass.h"

namespace {

constexpr int kChannels = 8;
constexpr int64_t kFrames = 10000000;
constexpr int32_t kRate = 50000;  // per channel: 10,000,000 frames are 200 s
constexpr int32_t kScreenMs = 200000;
constexpr int32_t kPlotWidth = 1200;

TempDir& scratch() {
  static TempDir dir;
  return dir;
}

void engineFrames(int64_t first, int64_t count, std::vector<uint8_t>& out) {
  out.resize(size_t(count * kChannels));
  for (int64_t f = 0; f < count; ++f)
    for (int k = 0; k < kChannels; ++k) {
      const int64_t frame = first + f;
      out[size_t(f * kChannels + k)] =
          uint8_t(128 + 90 * std::sin(double(frame) * (k + 1) * 0.0003) + ((frame * 2654435761u) >> (27 + k) & 7));
    }
}

std::vector<ChannelDescriptor> channels() {
  std::vector<ChannelDescriptor> list(kChannels);
  for (int k = 0; k < kChannels; ++k) {
    list[size_t(k)].id = uint8_t(k + 1);
    list[size_t(k)].rangeCode = 1;
    list[size_t(k)].maxValue = 1500;
  }
  return list;
}

const std::string& uncompressedPath() {
  static const std::string path = [] {
    const std::string p = scratch().file("pass.osd");
    RecBytes header;
    header.u8(240 + kChannels);
    for (int k = 1; k <= kChannels; ++k) header.descriptor(240, uint8_t(k), "c", 1, 0, 1500, 9, "");
    header.u8(0).i32(100000).i32(int32_t(kFrames)).i32(kRate * kChannels);
    std::FILE* file = std::fopen(p.c_str(), "wb");
    std::fwrite(header.bytes.data(), 1, header.bytes.size(), file);
    std::vector<uint8_t> block;
    for (int64_t first = 0; first < kFrames; first += 100000) {
      engineFrames(first, 100000, block);
      std::fwrite(block.data(), 1, block.size(), file);
    }
    std::fclose(file);
    return p;
  }();
  return path;
}

const std::string& compressedPath() {
  static const std::string path = [] {
    const std::string p = scratch().file("pass-c.osd");
    CompressedRecordingWriter::Setup setup;
    setup.channels = channels();
    setup.totalRate = kRate * kChannels;
    setup.frameCount = kFrames;
    CompressedRecordingWriter writer(p, setup);
    std::vector<uint8_t> block;
    for (int64_t first = 0; first < kFrames; first += 100000) {
      engineFrames(first, 100000, block);
      writer.appendFrames(block.data(), block.size());
    }
    writer.finish();
    return p;
  }();
  return path;
}

void prepare(OscModel& model, const std::string& path) {
  model.readRecording(path, kShowRecording);
  for (auto& line : model.Channels) {
    line.rec->BandHeight = 90;
    model.setTraceHeight(line.rec->Id, 90);
  }
  model.computeBaseY();
}

PassGeometry geometry() { return PassGeometry{60, kPlotWidth, kScreenMs, kRate, 0}; }

void BM_ReadAndSumFloor(benchmark::State& state) {
  const std::string& path = uncompressedPath();
  std::vector<uint8_t> buffer(800000);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    uint64_t sum = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
      // Sum of absolute differences against zero: 16 bytes per instruction.
      __m128i acc = _mm_setzero_si128();
      ssize_t i = 0;
      for (; i + 16 <= n; i += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer.data() + i)),
                                              _mm_setzero_si128()));
      sum += uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
      for (; i < n; ++i) sum += buffer[size_t(i)];
    }
    close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels);
}
BENCHMARK(BM_ReadAndSumFloor)->Unit(benchmark::kMillisecond);

void BM_DrawPass(benchmark::State& state) {
  OscModel model;
  prepare(model, state.range(0) ? compressedPath() : uncompressedPath());
  DrawPass pass;
  for (auto _ : state) {
    pass.run(model, geometry(), 0, recordingFramesFrom(model, 0));
    benchmark::DoNotOptimize(model.channelAt(0)->PointCount);
  }
  if (pass.lastDrawnFrame() != kFrames - 1) state.SkipWithError("the pass did not reach the last frame");
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels);
  state.SetLabel(state.range(0) ? "compressed" : "uncompressed");
}
BENCHMARK(BM_DrawPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A screen of the same 10,000,000 frames, moved forward by a tenth.
void BM_ScrollTenth(benchmark::State& state) {
  OscModel model;
  prepare(model, uncompressedPath());
  const int64_t screen = int64_t(kScreenMs) * kRate / 1000 / 2;  // half the recording per screen
  PassGeometry g = geometry();
  g.screenLengthMS = kScreenMs / 2;
  DrawPass pass;
  for (auto _ : state) {
    state.PauseTiming();
    pass.run(model, g, 0, recordingFramesFrom(model, 0));
    state.ResumeTiming();
    const int64_t to = screen / 10;
    if (!pass.canContinue(g, to)) state.SkipWithError("no reuse");
    pass.continueFrom(model, to, recordingFramesFrom(model, pass.lastDrawnFrame() + 1));
  }
}
BENCHMARK(BM_ScrollTenth)->Unit(benchmark::kMillisecond);

void BM_FullPassHalfRecording(benchmark::State& state) {
  OscModel model;
  prepare(model, uncompressedPath());
  PassGeometry g = geometry();
  g.screenLengthMS = kScreenMs / 2;
  DrawPass pass;
  const int64_t start = int64_t(kScreenMs) * kRate / 1000 / 20;  // where BM_ScrollTenth scrolls to
  for (auto _ : state) pass.run(model, g, start, recordingFramesFrom(model, start));
}
BENCHMARK(BM_FullPassHalfRecording)->Unit(benchmark::kMillisecond);

}  // namespace
