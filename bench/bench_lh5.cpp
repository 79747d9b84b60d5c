// Speed of the -lh5- codec on display blocks as the recorder writes them:
// eight interleaved channels, 800,000 bytes a block. Expansion is measured
// against liblhasa on the very same units.

#include "recording/lh5.h"
#include "tests/support/sampleblocks.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#ifdef KORVID_HAVE_LHASA
#include "tests/support/lhasa.h"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

struct BlockSet {
  std::vector<Bytes> Plain;
  std::vector<Bytes> Units;
  size_t PlainBytes = 0;
};

const BlockSet& ScopeBlocks()
{
  static const BlockSet set = [] {
    BlockSet s;
    for (uint32_t seed : {1u, 2u, 3u}) {
      s.Plain.push_back(korvid::testing::MakeSampleBlock(korvid::testing::kDisplayBlockBytes, seed));
      s.Units.push_back(compressBlock(s.Plain.back().data(), s.Plain.back().size()));
      s.PlainBytes += s.Plain.back().size();
    }
    return s;
  }();
  return set;
}

void BM_Lh5DecompressBlock(benchmark::State& state)
{
  const BlockSet& blocks = ScopeBlocks();
  Bytes out(korvid::testing::kDisplayBlockBytes);
  for (auto _ : state) {
    for (const Bytes& unit : blocks.Units) {
      benchmark::DoNotOptimize(decompressBlock(unit.data(), unit.size(), out.data(), out.size()));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.PlainBytes));
}
BENCHMARK(BM_Lh5DecompressBlock)->Unit(benchmark::kMillisecond);

void BM_Lh5CompressBlock(benchmark::State& state)
{
  const BlockSet& blocks = ScopeBlocks();
  size_t packed = 0;
  for (auto _ : state) {
    for (const Bytes& plain : blocks.Plain) {
      const Bytes unit = compressBlock(plain.data(), plain.size());
      packed = unit.size();
      benchmark::DoNotOptimize(unit.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.PlainBytes));
  state.counters["last_unit_bytes"] = double(packed);
}
BENCHMARK(BM_Lh5CompressBlock)->Unit(benchmark::kMillisecond);

#ifdef KORVID_HAVE_LHASA
void BM_LhasaDecode(benchmark::State& state)
{
  const BlockSet& blocks = ScopeBlocks();
  Bytes out(korvid::testing::kDisplayBlockBytes);
  for (auto _ : state) {
    for (const Bytes& unit : blocks.Units) {
      const size_t done = korvid::testing::expandWithLhasa(unit.data(), unit.size(), out.data(), out.size());
      if (done != out.size()) state.SkipWithError("liblhasa stopped early");
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.PlainBytes));
}
BENCHMARK(BM_LhasaDecode)->Unit(benchmark::kMillisecond);
#endif

} // namespace
