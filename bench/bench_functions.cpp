// A hand move over the demonstration's Suzuki recording (20 s, 7 channels at
// 20 kHz, compressed) with a 5-second screen: the screen moves by a
// hundredth of itself, 100 steps forward (each continues the pass) and 100
// back (each a full pass), with no channel function attached (Arg 0) and
// with three (Arg 3: duty on channel 3, frequency on channel 7, ignition
// advance on a new channel). Every function recomputes on every redraw.
//
// BM_HandMove runs the pass and the functions headless; BM_HandMoveView
// moves the view widget on the offscreen platform, drawing the traces into
// its picture as on screen. "redraw" is the time per step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "functions/functionlist.h"
#include "sim/recordingout.h"
#include "sim/scenarios.h"
#include "tests/support/headlessview.h"
#include "tests/support/tempdir.h"
#include "functions/ui/viewfunctions.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr int32_t kScreenMs = 5000;
constexpr int kSteps = 100;

const std::string& suzukiPath() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.file("suzuki.osd");
    auto synthesis = sim::synthesise("suzuki-h25a", {20, 1});
    sim::writeRecording(*synthesis, p);
    return p;
  }();
  return path;
}

// Duty on channel 3, frequency on channel 7 (both on their channel) and the
// ignition advance on a new channel, as the function window applies them.
void attachThree(ChannelFunctions& functions, const TFunctionList& list) {
  for (auto [entry, id] : {std::pair{3, 3}, std::pair{4, 7}, std::pair{7, 1}}) {
    functions.model.SelectedId = id;
    const TChFunctionData* d = &list[size_t(entry - 1)];
    applyFunction(functions, d, placementFor(d).item);
  }
}

template <typename MoveTo>
void handMove(benchmark::State& state, int64_t screen, MoveTo moveTo) {
  const int64_t step = screen / kSteps;
  for (auto _ : state) {
    for (int k = 1; k <= kSteps; ++k) moveTo(screen + k * step);
    for (int k = kSteps - 1; k >= 0; --k) moveTo(screen + k * step);
  }
  state.counters["redraw"] = benchmark::Counter(2 * kSteps, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
  state.SetLabel(state.range(0) ? "three functions" : "no function");
}

void BM_HandMove(benchmark::State& state) {
  HeadlessView view(1280, 800);
  view.open(suzukiPath(), kScreenMs);
  const TFunctionList list = makeFunctionList();
  if (state.range(0)) attachThree(view.functions, list);
  view.moveTo(view.samplesPerScreen());
  handMove(state, view.samplesPerScreen(), [&](int64_t frame) { view.moveTo(frame); });
}
BENCHMARK(BM_HandMove)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HandMoveView(benchmark::State& state) {
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "korvid_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
  ToscDrawWindow view;
  ViewFunctions functions{view};
  view.resize(1280, 800);
  view.setScreenLengthMS(kScreenMs);
  view.readRecording(suzukiPath(), kShowRecording, 0);
  view.autoSizeChannels();
  const TFunctionList list = makeFunctionList();
  if (state.range(0)) {
    attachThree(functions, list);
    view.autoSizeChannels();
  }
  const int64_t screen = view.samplesPerScreen();
  view.setPosition(screen);
  handMove(state, screen, [&](int64_t frame) { view.setPosition(frame); });
}
BENCHMARK(BM_HandMoveView)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
