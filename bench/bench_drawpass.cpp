// The drawing pass over 10,000,000 frames of 8 channels.
//
// BM_ReadAndSumFloor: reading those bytes from the page cache and summing
// them, the memory-bound floor a pass cannot beat. BM_DrawPass/0 is the full
// pass over an uncompressed recording, BM_DrawPass/1 over a compressed one
// (decoding dominates). BM_ScrollTenth scrolls forward by a tenth of a screen.
// BM_HandStep and BM_WholeRecordingSummarised (below) read the summary.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "recording/compressedwriter.h"
#include "recording/summary.h"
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

// --- Steps of a hand move and whole-recording screens, with the summary ---
//
// The recording is the generated one above (arg 0: 0 uncompressed,
// 1 compressed) or the file named by KORVID_BENCH_RECORDING (a synthesised
// recording, `korvid-cli synth g16a OUT --seconds 2600` for 1 GB). Its
// summary is built first, as the program builds it after opening.

const std::string& benchRecording(bool compressed) {
  static const char* given = std::getenv("KORVID_BENCH_RECORDING");
  static const std::string named = given ? given : "";
  if (!named.empty()) return named;
  return compressed ? compressedPath() : uncompressedPath();
}

void prepareSummarised(OscModel& model, const std::string& path) {
  prepare(model, path);
  std::atomic<bool> cancel{false};
  std::atomic<int> progress{0};
  model.takeSummary(buildSummary(path, cancel, progress));
}

// One step of a hand move of 100 pixels (forward or back, arg 2) at a time
// per screen of arg 1 ms (below 1000: that part of the recording, 10 = a
// tenth), from the middle of the recording: the pass the view makes for it.
void BM_HandStep(benchmark::State& state) {
  OscModel model;
  prepareSummarised(model, benchRecording(state.range(0) != 0));
  const int64_t frames = model.filelen;
  const int32_t screenMs = state.range(1) >= 1000 ? int32_t(state.range(1))
                                                  : int32_t(frames * 1000 / model.freq() / state.range(1));
  const PassGeometry g{60, kPlotWidth, screenMs, model.freq(), 0};
  const int64_t screen = int64_t(screenMs) * model.freq() / 1000;
  const int64_t from = std::clamp<int64_t>(frames / 2 - screen / 2, 0, std::max<int64_t>(0, frames - screen));
  const RecordingAccess rec = recordingAccess(model);
  DrawPass pass;
  int64_t reused = 0, steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pass.runRecording(model, g, from, rec);
    const int64_t dx = pass.frameAtColumn(60 + 600) - pass.frameAtColumn(60 + 500);
    const int64_t to = std::clamp<int64_t>(state.range(2) ? from - dx : from + dx, 0, std::max<int64_t>(0, frames - screen));
    state.ResumeTiming();
    if (pass.canScroll(model, g, to))
      reused += pass.scrollTo(model, to, rec);
    else
      pass.runRecording(model, g, to, rec);
    ++steps;
  }
  state.counters["reused_columns"] = double(reused) / double(std::max<int64_t>(steps, 1));
  state.counters["summarised"] = pass.summarised();
  state.SetLabel(std::string(model.store.compressed() ? "compressed " : "uncompressed ") +
                 (state.range(2) ? "back" : "forward"));
}
BENCHMARK(BM_HandStep)
    ->ArgsProduct({{0, 1}, {1000, 20000, 10, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The whole recording on one screen: the first pass after the summary is
// built (the blocks at the columns' ends not yet decoded) and passes after it.
void BM_WholeRecordingSummarised(benchmark::State& state) {
  OscModel model;
  prepareSummarised(model, benchRecording(state.range(0) != 0));
  const int32_t screenMs = int32_t(int64_t(model.filelen) * 1000 / model.freq());
  const PassGeometry g{60, kPlotWidth, screenMs, model.freq(), 0};
  DrawPass pass;
  for (auto _ : state) {
    if (state.range(1)) {
      state.PauseTiming();
      model.store.decodedBlocks().clear();
      state.ResumeTiming();
    }
    pass.runRecording(model, g, 0, recordingAccess(model));
  }
  if (!pass.summarised()) state.SkipWithError("the summary was not read");
  state.SetLabel(std::string(model.store.compressed() ? "compressed" : "uncompressed") +
                 (state.range(1) ? ", first" : ""));
}
BENCHMARK(BM_WholeRecordingSummarised)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
