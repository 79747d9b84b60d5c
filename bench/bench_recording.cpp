// Opening recordings and walking them frame by frame.
//
// BM_OpenRecording: opening reads the header (and a compressed file's block
// index) only, so a 2 GB recording opens as fast as a 2 MB one.
// BM_RawSampleWalk: raw-sample access over a compressed recording decodes
// each block once (reported as the units_per_block counter, which must be 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "recording/compressedwriter.h"
#include "view/oscmodel.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

TempDir& scratch() {
  static TempDir dir;
  return dir;
}

// An 8-channel version-240 recording of `bytes` sample bytes. The samples are
// a hole in a sparse file: only the header is written.
std::string uncompressedOfSize(int64_t bytes) {
  const std::string path = scratch().file("u" + std::to_string(bytes) + ".osd");
  if (std::filesystem::exists(path)) return path;
  RecBytes b;
  b.u8(248);
  for (int id = 1; id <= 8; ++id) b.descriptor(240, uint8_t(id), "channel", 1, 0, 1500, 9, "");
  b.u8(0).i32(100000).i32(int32_t(bytes / 8)).i32(8 * 50000);
  writeBytes(path, b.bytes);
  truncate(path.c_str(), off_t(b.bytes.size() + bytes));
  return path;
}

std::vector<uint8_t> engineLikeFrames(uint64_t frames) {
  std::vector<uint8_t> data(frames * 8);
  for (uint64_t f = 0; f < frames; ++f)
    for (int k = 0; k < 8; ++k)
      data[f * 8 + k] = uint8_t(128 + 100 * std::sin(double(f) * (k + 1) * 0.0007) + (f * 2654435761u >> 29 & 3));
  return data;
}

std::string compressedOfFrames(uint64_t frames) {
  const std::string path = scratch().file("c" + std::to_string(frames) + ".osd");
  if (std::filesystem::exists(path)) return path;
  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(8);
  for (int k = 0; k < 8; ++k) setup.channels[size_t(k)].id = uint8_t(k + 1);
  setup.totalRate = 8 * 50000;
  setup.frameCount = frames;
  CompressedRecordingWriter writer(path, setup);
  std::vector<uint8_t> data = engineLikeFrames(frames);
  writer.appendFrames(data.data(), data.size());
  writer.finish();
  return path;
}

void BM_OpenRecording(benchmark::State& state) {
  const std::string path = uncompressedOfSize(state.range(0));
  for (auto _ : state) {
    OscModel model;
    model.readRecording(path, kShowRecording);
    benchmark::DoNotOptimize(model.filelen);
  }
  state.SetLabel(std::to_string(state.range(0) >> 20) + " MB of samples");
}
BENCHMARK(BM_OpenRecording)->Arg(int64_t(2) << 20)->Arg(int64_t(2) << 30)->Unit(benchmark::kMicrosecond);

void BM_OpenCompressed(benchmark::State& state) {
  const std::string path = compressedOfFrames(uint64_t(state.range(0)));
  for (auto _ : state) {
    OscModel model;
    model.readRecording(path, kShowRecording);
    benchmark::DoNotOptimize(model.filelen);
  }
}
BENCHMARK(BM_OpenCompressed)->Arg(250000)->Arg(5000000)->Unit(benchmark::kMicrosecond);

void BM_RawSampleWalk(benchmark::State& state) {
  const uint64_t frames = 1000000;
  const std::string path = compressedOfFrames(frames);
  int64_t units = 0, blocks = 0;
  for (auto _ : state) {
    OscModel model;
    model.readRecording(path, kShowRecording);
    unsigned sum = 0;
    for (uint64_t f = 0; f < frames; ++f)
      for (int k = 0; k < 8; ++k) sum += model.rawSample(f, k);
    benchmark::DoNotOptimize(sum);
    units = model.store.unitsDecoded();
    blocks = model.store.blockCount();
  }
  state.counters["units_per_block"] = double(units) / double(blocks);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames));
}
BENCHMARK(BM_RawSampleWalk)->Unit(benchmark::kMillisecond);

}  // namespace
