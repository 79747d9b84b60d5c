// The motor tester's pass against the engine cycle it analyses: reading the
// cycle from the source, the sync and spark searches, the measurements and
// the display record, at idle (about 800 rpm) and at 6,000 rpm, four
// cylinders, 200,000 scans per second of two channels (the instrument's
// 400,000 samples per second). A pass must take well under the cycle's own
// time; the cycle_ms counter gives that time, so real_time / cycle_ms is
// the share of the engine's time the analysis takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/motortester.h"
#include "acquisition/oscilloscope.h"
#include "sim/engineplan.h"
#include "sim/ignitionsources.h"
#include "sim/synth.h"
#include "tests/support/tempdir.h"

namespace {

constexpr double kScansPerSecond = 200000;

TempDir& scratch() {
  static TempDir dir;
  return dir;
}

// A classic-ignition pair (pickup, sync clamp) of an engine running at
// `rpm`, as a file of raw scans the source replays.
std::string recordingAt(double rpm) {
  const std::string path = scratch().file("motor" + std::to_string(int(rpm)) + ".bin");
  sim::EngineConfig engine;
  engine.speed.idleRpm = rpm;
  const int64_t frames = int64_t(kScansPerSecond * 3);
  auto plan = std::make_unique<sim::EnginePlan>(sim::planEngine(engine, kScansPerSecond, frames, 1));
  sim::Synthesis synthesis("bench", 1, std::move(plan));
  const sim::NoiseSpec noise{0.004, 0, 0, 0, 0};
  synthesis.addChannel({1, "secondary", "pickup", "В", "", sim::ranges::kPlusMinus1V5, 1, 0, noise},
                       sim::secondaryPickup(synthesis.plan(), {1, 2, 3, 4}, -1));
  synthesis.addChannel({2, "sync", "sync", "В", "", sim::ranges::kPlusMinus1V5, 9, 0, noise},
                       sim::syncClamp(synthesis.plan(), 1));
  synthesis.seal();
  std::vector<uint8_t> bytes(size_t(frames) * 2);
  synthesis.render(bytes.data(), size_t(frames));
  writeBytes(path, bytes);
  return path;
}

class NoDisplay final : public MotorDisplay {
 public:
  void SetupMotorDisplay(const MotorSettings&, int32_t) override {}
  void showMotorPass(const MotorPass&, const uint8_t*, int64_t) override {}
};

void BM_MotorPass(benchmark::State& state) {
  const double rpm = double(state.range(0));
  TAT89DriverLoader source;
  if (!source.Open(recordingAt(rpm), 0)) {
    state.SkipWithError("no recording");
    return;
  }
  NoDisplay display;
  std::vector<uint8_t> live(static_cast<size_t>(kLiveBufferBytes));
  MotorTester tester(display, live.data(), int64_t(live.size()));
  MotorPass last;
  int64_t measured = 0, lost = 0;
  tester.onPass = [&](const MotorPass& pass) {
    last = pass;
    measured += pass.measured;
    for (int i = 0; pass.measured && i < 4; ++i) lost += !pass.results[size_t(i)].CylinderFound;
  };
  tester.start(MotorStart{&source, true, 0, nullptr, kMotorDeviceRate});
  double cycleScans = 0;
  for (auto _ : state) {
    const int64_t before = measured;
    while (measured == before && tester.step() >= 0) {
    }
    cycleScans += double(last.cycleEnd) - last.cycleStart;
  }
  state.counters["cycle_ms"] = cycleScans / double(state.iterations()) / kScansPerSecond * 1000;
  state.counters["sparks_lost"] = double(lost);
}
BENCHMARK(BM_MotorPass)->Arg(800)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
