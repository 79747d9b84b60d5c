// The channel functions on small recordings made in the test: the list and
// what it offers, attaching and detaching, the pulse-timing and engine
// functions' readings, their parameters and the level button.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "functions/channelmath.h"
#include "functions/crankshaft.h"
#include "functions/functionlist.h"
#include "functions/injector.h"
#include "functions/pulsetrain.h"
#include "functions/suzukitiming.h"
#include "tests/support/headlessview.h"
#include "tests/support/typedrecording.h"

namespace {

constexpr uint8_t kLow = 100;   // at or below the functions' default level of 200
constexpr uint8_t kHigh = 250;  // above it

// A recording shown in a headless view.
struct Shown {
  Shown(const std::vector<TypedChannel>& channels, int32_t rate, int32_t screenMs) {
    writeTypedRecording(dir.file("r.osd"), channels, rate);
    view.open(dir.file("r.osd"), screenMs);
  }
  TempDir dir;
  HeadlessView view;
  TFunctionList list = makeFunctionList();

  // Applies entry `number` (1-based) to the channel with this id.
  TChFunction* apply(int number, int id, int placementItem = -1) {
    view.model.SelectedId = id;
    const TChFunctionData* entry = &list[size_t(number - 1)];
    if (placementItem < 0) placementItem = placementFor(entry).item;
    return applyFunction(view.functions, entry, placementItem);
  }
  const TChannelRecord& channel(int id) const { return *view.model.channelById(id); }
  int32_t plotLeft() const { return view.model.xofs + view.model.InfoPanelWidth; }
  // The value column at view x, in the output's units.
  double valueAt(const TChFunction& f, int32_t x) const {
    return f.valueOfColumn(f.OutChannel->ColMax[size_t(x - plotLeft())]);
  }
  int32_t columnOf(int64_t frame) const { return int32_t(view.pass.columnOfFrame(frame)); }
};

std::vector<int> entryNumbers(const std::vector<const TChFunctionData*>& offered, const TFunctionList& list) {
  std::vector<int> numbers;
  for (const TChFunctionData* d : offered) numbers.push_back(int(d - list.data()) + 1);
  return numbers;
}

}  // namespace

// --- The list ---

TEST(FunctionList, NineEntriesInOrder) {
  struct Row {
    const char* name;
    uint8_t kind, placements, inputCount;
    std::vector<int32_t> types;
    bool hasClass;
  };
  const Row rows[] = {
      {"А+В", 2, 3, 1, {0}, true},
      {"А*В", 2, 3, 1, {0}, true},
      {"DUTY%", 2, 3, 1, {0}, true},
      {"Измерение Частоты", 2, 3, 1, {0}, true},
      {"Обороты двигателя (от катушки зажигания)", 2, 3, 1, {0}, true},
      {"Длительность импульса форсунки", 2, 3, 1, {2}, true},
      {"Угол опережения зажигания (SUZUKI V6) ", 2, 1, 3, {8, 6, 7}, true},
      {"Распределение мощности по цилиндрам", 2, 1, 2, {8, 1}, false},
      {"Частота вращения кол-вала", 0, 2, 1, {6}, true},
  };
  const TFunctionList list = makeFunctionList();
  ASSERT_EQ(list.size(), std::size(rows));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(list[i].Name, rows[i].name);
    EXPECT_EQ(list[i].Kind, rows[i].kind);
    EXPECT_EQ(list[i].Placements, rows[i].placements);
    EXPECT_EQ(list[i].InputCount, rows[i].inputCount);
    for (size_t k = 0; k < rows[i].types.size(); ++k) EXPECT_EQ(list[i].inputType(int(k) + 1), rows[i].types[k]);
    EXPECT_EQ(list[i].FuncClass != nullptr, rows[i].hasClass);
  }
}

TEST(FunctionList, OfferedEntriesFollowTheChannelTypes) {
  struct Case {
    std::vector<int32_t> types;  // of channels 1, 2, ...
    int selected;
    std::vector<int> offered;
  };
  const Case cases[] = {
      {{0}, 1, {1, 2, 3, 4, 5}},
      {{6}, 1, {1, 2, 3, 4, 5, 9}},
      {{2, 9}, 1, {1, 2, 3, 4, 5, 6}},
      {{2, 9}, 2, {1, 2, 3, 4, 5}},
      // Entries of several inputs need every type on some input line.
      {{8, 2, 9, 9, 9, 7, 6}, 3, {1, 2, 3, 4, 5, 7}},
      {{8, 2, 9, 9, 9, 7}, 3, {1, 2, 3, 4, 5}},
      {{8, 1}, 2, {1, 2, 3, 4, 5, 8}},
  };
  const TFunctionList list = makeFunctionList();
  for (const Case& c : cases) {
    std::vector<TypedChannel> channels;
    for (size_t k = 0; k < c.types.size(); ++k) channels.push_back({uint8_t(k + 1), c.types[k], {128, 128}});
    Shown shown(channels, 1000, 1000);
    shown.view.model.SelectedId = c.selected;
    EXPECT_EQ(entryNumbers(offeredFunctions(shown.view.model, list), list), c.offered)
        << "types of " << c.types.size() << " channels, channel " << c.selected;
  }
}

TEST(FunctionList, NothingIsOfferedWithoutASelectedChannel) {
  Shown shown({{1, 0, {128, 128}}}, 1000, 1000);
  shown.view.model.SelectedId = -1;
  EXPECT_TRUE(offeredFunctions(shown.view.model, shown.list).empty());
}

TEST(FunctionList, PlacementChoiceFollowsTheEntry) {
  const TFunctionList list = makeFunctionList();
  EXPECT_FALSE(placementFor(nullptr).enabled);
  for (int number : {1, 2, 3, 4, 5, 6}) EXPECT_TRUE(placementFor(&list[size_t(number - 1)]).enabled);
  EXPECT_EQ(placementFor(&list[2]).item, 0);
  // Entries 7 and 8 only on a new channel, 9 only on the channel.
  for (int number : {7, 8}) {
    EXPECT_FALSE(placementFor(&list[size_t(number - 1)]).enabled);
    EXPECT_EQ(placementFor(&list[size_t(number - 1)]).item, 1);
  }
  EXPECT_FALSE(placementFor(&list[8]).enabled);
  EXPECT_EQ(placementFor(&list[8]).item, 0);
}

// --- Attaching and detaching ---

TEST(FunctionChannels, NewChannelIdsAndRemoval) {
  struct Case {
    std::vector<uint8_t> ids;
    int expected;
  };
  for (const Case& c : {Case{{1, 2, 3}, 9}, Case{{2, 7}, 9}, Case{{1, 12}, 13}}) {
    std::vector<TypedChannel> channels;
    for (uint8_t id : c.ids) channels.push_back({id, 0, {128, 128}});
    Shown shown(channels, 1000, 1000);
    TChFunction* f = shown.apply(3, c.ids[0], 1);
    ASSERT_TRUE(f);
    const TChannelRecord& out = *f->OutChannel;
    EXPECT_EQ(out.Id, c.expected);
    EXPECT_EQ(shown.view.model.Channels.back().name, "DUTY%");
    EXPECT_EQ(out.Color, clWhite);
    EXPECT_EQ(out.BandHeight, 100);
    EXPECT_EQ(out.TraceHeight, 100);
    EXPECT_EQ(out.UnitsRec, &f->OutUnits);
    EXPECT_EQ(out.FuncState, 2);
    EXPECT_FALSE(out.isStored());
    EXPECT_EQ(shown.view.model.storedChannelCount, int(c.ids.size()));
    // A second new channel goes one above.
    TChFunction* g = shown.apply(4, c.ids[0], 1);
    EXPECT_EQ(g->OutChannel->Id, c.expected + 1);

    shown.view.model.SelectedId = c.expected;
    applyFunction(shown.view.functions, nullptr, 0);
    EXPECT_EQ(shown.view.model.channelCount(), int(c.ids.size()) + 1);
    EXPECT_EQ(shown.view.model.channelById(c.expected), nullptr);
    EXPECT_EQ(shown.view.model.SelectedId, c.ids[0]);
    EXPECT_EQ(shown.view.functions.list().size(), 1u);
  }
}

TEST(FunctionChannels, OnTheChannelOneFunctionReplacesTheOther) {
  Shown shown({{1, 0, squareWave(4000, 10, 30, kLow, kHigh)}}, 20000, 100);
  TChFunction* duty = shown.apply(3, 1, 0);
  EXPECT_EQ(shown.channel(1).Func, duty);
  EXPECT_EQ(shown.channel(1).UnitsRec->Units, "%");
  TChFunction* freq = shown.apply(4, 1, 0);
  EXPECT_EQ(shown.view.functions.list().size(), 1u);
  EXPECT_EQ(shown.channel(1).Func, freq);
  EXPECT_EQ(shown.view.model.channelCount(), 1);
  // "Нет" takes it off; the channel shows its own units and trace again.
  applyFunction(shown.view.functions, nullptr, 0);
  EXPECT_TRUE(shown.view.functions.list().empty());
  EXPECT_EQ(shown.channel(1).Func, nullptr);
  EXPECT_EQ(shown.channel(1).FuncState, 0);
  EXPECT_EQ(shown.channel(1).UnitsRec->Units, "V");
  EXPECT_GT(shown.channel(1).PointCount, 1);
}

TEST(FunctionChannels, ARecordingWrittenWithAFunctionKeepsItsOwnUnits) {
  Shown shown({{1, 0, squareWave(4000, 10, 30, kLow, kHigh)}, {2, 0, std::vector<uint8_t>(4000, 128)}}, 20000, 100);
  shown.apply(3, 1, 0);
  shown.apply(4, 2, 1);
  const std::vector<ChannelDescriptor> stored = shown.view.model.storedDescriptors();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].units, "V");
  shown.view.model.writeRecording(shown.dir.file("copy.osd"), false, 0, 0);
  HeadlessView back;
  back.open(shown.dir.file("copy.osd"), 100);
  EXPECT_EQ(back.model.channelCount(), 2);
  EXPECT_EQ(back.model.channelById(1)->UnitsRec->Units, "V");
}

TEST(FunctionChannels, LoadingAnotherRecordingDropsTheFunctions) {
  Shown shown({{1, 0, squareWave(4000, 10, 30, kLow, kHigh)}}, 20000, 100);
  shown.apply(3, 1, 1);
  ASSERT_EQ(shown.view.functions.list().size(), 1u);
  shown.view.open(shown.dir.file("r.osd"), 100);
  EXPECT_TRUE(shown.view.functions.list().empty());
  EXPECT_EQ(shown.view.model.channelCount(), 1);
  EXPECT_EQ(shown.channel(1).Func, nullptr);
}

TEST(FunctionChannels, PowerBalanceMakesAnEmptyChannel) {
  Shown shown({{1, 8, squareWave(2000, 10, 30, kLow, kHigh)}, {2, 1, std::vector<uint8_t>(2000, 128)}}, 20000, 100);
  TChFunction* f = shown.apply(8, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->OutChannel->Id, 9);
  shown.view.model.redraw();
  for (int32_t c = 0; c < 1000; ++c) EXPECT_EQ(f->OutChannel->ColMax[size_t(c)], 0);
}

// --- Pulse-timing functions ---

// A 2 ms period with 0.5 ms at or below the level, at 20 kHz; the screen
// starts inside a low half period, whose period is still measured whole.
TEST(PulseTrain, SquareWaveGivesDutyFrequencyAndSpeed) {
  struct Case {
    int entry;
    double expected;
  };
  for (const Case& c : {Case{3, 25}, Case{4, 500}, Case{5, 60000}}) {
    // The frequency functions look back as far as their MaxInterval (2 s
    // by default): the screen starts beyond that.
    Shown shown({{1, 0, squareWave(60000, 10, 30, kLow, kHigh, 35)}}, 20000, 100);
    shown.view.moveTo(50008);
    TChFunction* f = shown.apply(c.entry, 1, 0);
    // The scan runs one MaxInterval past the screen, but the last crossing
    // it finds there may only begin a period: the last period (20 columns)
    // may stay unmeasured.
    const int32_t left = shown.plotLeft(), right = left + shown.view.geometry().plotWidth;
    for (int32_t x = left; x <= right; ++x) {
      const double value = shown.valueAt(*f, x);
      if (x > right - 20 && value == 0) continue;
      EXPECT_DOUBLE_EQ(value, c.expected) << "entry " << c.entry << " column " << x;
    }
  }
}

// Low for 30 ms, high for 30 ms, low again: each half is a gap.
TEST(PulseTrain, LongStaysAreGaps) {
  const std::vector<uint8_t> samples = sampleRuns({{kLow, 600}, {kHigh, 600}, {kLow, 800}});
  Shown shown({{1, 0, samples}}, 20000, 100);
  TChFunction* duty = shown.apply(3, 1, 1);
  TChFunction* freq = shown.apply(4, 1, 1);
  // 100 Hz at least: halves of more than 20 ms are gaps.
  freq->SetParamText(freq->Params()[0].param.get(), "100");
  shown.view.model.redraw();
  // A value holds up to the edge that ends its stretch; the edge's column
  // takes the next value.
  const int32_t firstEdge = shown.columnOf(600), secondEdge = shown.columnOf(1200);
  for (int32_t x = shown.plotLeft(); x < firstEdge; ++x) {
    EXPECT_EQ(shown.valueAt(*duty, x), 100) << x;
    EXPECT_EQ(shown.valueAt(*freq, x), 1) << x;  // a gap at or below the level reads 1 Hz
  }
  for (int32_t x = firstEdge; x <= secondEdge; ++x) EXPECT_EQ(shown.valueAt(*duty, x), 0) << x;
  // Nothing is plotted for a stay above the level.
  for (int32_t x = firstEdge + 1; x <= secondEdge; ++x) EXPECT_EQ(shown.valueAt(*freq, x), 0) << x;
}

// The duty function's MaxInterval of 500 (5 ms): 6 ms halves are gaps,
// 4 ms halves make a period.
TEST(PulseTrain, DutyTreatsHalvesBeyondFiveMillisecondsAsGaps) {
  struct Case {
    int half;  // frames at 20 kHz
    std::vector<double> values;
  };
  for (const Case& c : {Case{120, {0, 100}}, Case{80, {50}}}) {
    Shown shown({{1, 0, squareWave(40000, c.half, c.half, kLow, kHigh)}}, 20000, 1000);
    TChFunction* duty = shown.apply(3, 1, 1);
    shown.view.model.redraw();
    std::set<double> seen;
    for (int32_t x = shown.plotLeft() + 10; x < shown.plotLeft() + 900; ++x) seen.insert(shown.valueAt(*duty, x));
    EXPECT_EQ(std::vector<double>(seen.begin(), seen.end()), c.values) << c.half;
  }
}

TEST(PulseTrain, ParametersAreCheckedAndApplied) {
  Shown shown({{1, 0, squareWave(4000, 10, 30, kLow, kHigh)}}, 20000, 100);
  auto* freq = static_cast<TChFunctionFreq*>(shown.apply(4, 1, 1));
  TChFuncParam* minimum = freq->Params()[0].param.get();
  TChFuncParam* scale = freq->Params()[1].param.get();
  auto text = [&](TChFuncParam* p) {
    std::string t = "?";
    freq->GetParamText(p, t);
    return t;
  };
  EXPECT_EQ(freq->Params()[0].name, "Мин Частота ГЦ");
  EXPECT_EQ(text(minimum), "1");  // freq x 10 div (freq x 10)
  EXPECT_EQ(text(scale), "5000");
  freq->SetParamText(scale, "10000");
  EXPECT_EQ(freq->OutUnits.HighValue, 10000);
  EXPECT_EQ(text(scale), "10000");
  freq->SetParamText(scale, "0");  // not above 0: ignored
  EXPECT_EQ(freq->OutUnits.HighValue, 10000);
  EXPECT_THROW(freq->SetParamText(scale, "12a"), ParamTextError);
  EXPECT_EQ(freq->OutUnits.HighValue, 10000);
  freq->SetParamText(minimum, "50");
  EXPECT_EQ(freq->MaxInterval, 20000 * 10 / 50);
  // A minimum above freq x 10 would make MaxInterval 0, which the shown
  // value divides by.
  freq->SetParamText(minimum, "2000000000");
  EXPECT_EQ(freq->MaxInterval, 1);
  EXPECT_EQ(text(minimum), "200000");

  auto* rpm = static_cast<TChFunctionRPMfromIGN*>(shown.apply(5, 1, 1));
  ASSERT_EQ(rpm->Params().size(), 1u);
  std::string t;
  rpm->GetParamText(rpm->Params()[0].param.get(), t);
  EXPECT_EQ(t, "7920");
  rpm->SetParamText(rpm->Params()[0].param.get(), "6000");
  EXPECT_DOUBLE_EQ(rpm->OutUnits.HighValue, 50);
}

TEST(PulseTrain, LevelButtonPicksTheLevelOnTheMeter) {
  struct Button : LevelButton {
    void SetDown(bool d) override { down = d; }
    bool down = true;
  } button;
  Shown shown({{1, 0, squareWave(4000, 10, 30, kLow, kHigh)}}, 20000, 100);
  auto* duty = static_cast<TChFunctionDUTY*>(shown.apply(3, 1, 0));
  bool meterOn = false;
  shown.view.functions.setMetermode = [&](bool on) { meterOn = on; };
  duty->AttachLevelButton(&button);
  ASSERT_TRUE(button.OnClick);
  button.OnClick();
  EXPECT_TRUE(meterOn);
  ASSERT_TRUE(shown.view.functions.headlessMetercallback);
  const int passes = shown.view.passes;
  shown.view.functions.headlessMetercallback(1, 0, 90, 0);
  EXPECT_EQ(duty->Level, 90);
  EXPECT_GT(shown.view.passes, passes);  // the trace follows the level at once
  shown.view.functions.headlessMetercallback(0, 0, 90, 0);
  EXPECT_FALSE(button.down);
  EXPECT_FALSE(meterOn);
  EXPECT_FALSE(shown.view.functions.headlessMetercallback);
  // A function that goes lets go of the button.
  applyFunction(shown.view.functions, nullptr, 0);
  EXPECT_FALSE(button.OnClick);
}

// --- Injector ---

TEST(Injector, SkipsARingingPulseAndMergesInjectors) {
  // 100 kHz: 0.01 ms per frame.
  const std::vector<uint8_t> one =
      sampleRuns({{128, 1000}, {255, 300}, {10, 2}, {128, 38}, {255, 100}, {128, 1560}, {255, 200}, {128, 6800}});
  const std::vector<uint8_t> two = sampleRuns({{128, 2500}, {255, 400}, {128, 7100}});
  Shown shown({{1, 2, one}, {2, 2, two}}, 100000, 100);
  auto* f = static_cast<TChFunctionInjector*>(shown.apply(6, 1, 1));
  shown.view.model.redraw();
  // Pulses at 10 ms (3 ms wide), 13.4 ms (0.4 ms after the first ended:
  // skipped) and 30 ms (2 ms).
  ASSERT_EQ(f->pulses.size(), 6u);
  // A width holds from the previous pulse's start to its own.
  for (int32_t x = shown.plotLeft(); x < shown.columnOf(1000); ++x) EXPECT_DOUBLE_EQ(shown.valueAt(*f, x), 3) << x;
  for (int32_t x = shown.columnOf(1000); x <= shown.columnOf(3000); ++x) EXPECT_DOUBLE_EQ(shown.valueAt(*f, x), 2) << x;

  f->SetParamText(f->Params()[0].param.get(), "1");
  shown.view.model.redraw();
  EXPECT_EQ(f->pulses, (std::vector<int32_t>{1000, 300, 1340, 100, 2500, 400, 3000, 200}));
  for (int32_t x = shown.columnOf(1000); x < shown.columnOf(2500); ++x) EXPECT_DOUBLE_EQ(shown.valueAt(*f, x), 4) << x;
  for (int32_t x = shown.columnOf(2500); x <= shown.columnOf(3000); ++x) EXPECT_DOUBLE_EQ(shown.valueAt(*f, x), 2) << x;
}

// --- Engine functions ---

TEST(Crankshaft, SpeedFromTwelveCrossingsAndTheDropAfterAPause) {
  Shown shown({{1, 6, squareWave(100, 10, 10, kLow, kHigh)}}, 20000, 1000);
  auto* f = static_cast<TChFunctionRPMCrankShaft*>(shown.apply(9, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(TChFunctionRPMCrankShaft::crossingsPerReading(1000), 12);
  EXPECT_EQ(TChFunctionRPMCrankShaft::crossingsPerReading(5000), 50);
  EXPECT_EQ(TChFunctionRPMCrankShaft::crossingsPerReading(50), 1);
  f->DrawRect = {60, 100, 1060, 400};
  int32_t height = -1;
  uint8_t flag = 7;
  ASSERT_TRUE(f->StepSample(0, height, flag, 100, 0));
  EXPECT_EQ(height, 0);
  // Crossings every 500 us: the twelfth answers, 6000 us after the start.
  bool answered = false;
  for (int k = 1; k <= 12; ++k) {
    answered = f->StepSample(1, height, flag, k % 2 ? 250 : 100, 500.0L * k);
    EXPECT_EQ(answered, k == 12) << k;
  }
  const double expected = 60 / (0.00036 / 12 * 6000);
  EXPECT_EQ(f->OutValue, int32_t(std::nearbyint(expected)));
  EXPECT_EQ(height, int32_t(std::nearbyint(300 / 6000.0 * expected)));
  EXPECT_EQ(flag, 0);
  // No crossing for more than 70 ms: the speed drops to 0.
  EXPECT_FALSE(f->StepSample(1, height, flag, 100, 6000 + 70000));
  EXPECT_TRUE(f->StepSample(1, height, flag, 100, 6000 + 70001));
  EXPECT_EQ(f->OutValue, 0);
  EXPECT_EQ(height, 0);
}

TEST(Crankshaft, ThroughThePass) {
  // A crossing every 10 frames at 20 kHz: 12 per 6 ms.
  Shown shown({{1, 6, squareWave(40000, 10, 10, kLow, kHigh)}}, 20000, 1000);
  TChFunction* f = shown.apply(9, 1);
  shown.view.model.redraw();
  const int32_t expected = int32_t(std::nearbyint(60 / (0.00036 / 12 * 6000)));
  // The first column holds the start of the pass (0); the columns after the
  // last reading, near the right edge, are not reached.
  EXPECT_EQ(shown.valueAt(*f, shown.plotLeft()), 0);
  for (int32_t x = shown.plotLeft() + 1; x < shown.plotLeft() + 980; ++x)
    EXPECT_EQ(shown.valueAt(*f, x), expected) << x;
}

TEST(SuzukiTiming, AdvanceFromTheCrankCount) {
  struct Case {
    uint32_t m;
    bool valid;
    double advance;
  };
  for (const Case& c : {Case{100, true, -10}, Case{30, true, -45}, Case{109, true, -1}, Case{0, false, 0},
                        Case{110, false, 0}, Case{150, false, 0}}) {
    double advance = 0;
    EXPECT_EQ(TChFunctionSUZUKITiming::advanceOf(c.m, 90, advance), c.valid) << c.m;
    if (c.valid) {
      EXPECT_EQ(advance, c.advance) << c.m;
    }
  }
}

TEST(SuzukiTiming, ThroughThePass) {
  // Reference edge at frame 1000, then 101 crank crossings (m = 100), then
  // the spark: -10 degrees, stored as -1000.
  const size_t frames = 20000;
  std::vector<uint8_t> reference(frames, 250), crank(frames), ignition(frames, 100);
  for (size_t f = 1000; f < 1200; ++f) reference[f] = 10;
  for (size_t f = 0; f < frames; ++f) crank[f] = (f / 5) % 2 ? kHigh : kLow;
  // Crank crossings at every 5th frame: the 101st after 1000 is at 1505.
  for (size_t f = 1505; f < 1600; ++f) ignition[f] = 250;
  Shown shown({{1, 8, ignition}, {2, 7, reference}, {3, 6, crank}}, 20000, 1000);
  TChFunction* f = shown.apply(7, 1);
  ASSERT_TRUE(f);
  shown.view.model.redraw();
  auto* timing = static_cast<TChFunctionSUZUKITiming*>(f);
  EXPECT_EQ(timing->referenceEvents, std::vector<int32_t>{1000});
  EXPECT_EQ(timing->ignitionEvents, std::vector<int32_t>{1505});
  const int32_t spark = shown.columnOf(1505);
  EXPECT_EQ(f->OutChannel->ColMax[size_t(spark - shown.plotLeft())], -1000);
  EXPECT_EQ(shown.valueAt(*f, spark), -10);
  EXPECT_EQ(shown.valueAt(*f, shown.plotLeft()), -10);
}

TEST(ChannelMath, SumAtBothEndsOfTheScale) {
  struct Case {
    uint8_t code;
    int32_t stored;
    bool atTop;
  };
  for (const Case& c : {Case{0, 255, true}, Case{255, 0, false}}) {
    Shown shown({{1, 0, std::vector<uint8_t>(2000, c.code)}, {2, 0, std::vector<uint8_t>(2000, c.code)}}, 20000, 100);
    TChFunction* f = shown.apply(1, 1, 1);
    shown.view.model.redraw();
    const TChannelRecord& out = *f->OutChannel;
    for (int32_t rel = 0; rel < 900; rel += 100) {
      EXPECT_EQ(out.ColMax[size_t(rel)], c.stored);
      EXPECT_EQ(out.ColY[size_t(rel)], c.atTop ? f->DrawRect.Top : f->DrawRect.Bottom);
    }
    EXPECT_EQ(out.MaxValue, 3000);
    EXPECT_EQ(out.MinValue, 0);
  }
}

// Channels of different ranges: 10 V on a 0..15 V channel and 50 V on a
// 0..150 V channel make 60 V and 500 V².
TEST(ChannelMath, SumAndProductOfValuesOnDifferentRanges) {
  const uint8_t ten = uint8_t(std::lround(255 - 10.0 / 15 * 255));
  const uint8_t fifty = uint8_t(std::lround(255 - 50.0 / 150 * 255));
  struct Case {
    int entry;
    double expected;
    double tolerance;  // a code step on either channel
  };
  for (const Case& c : {Case{1, 60, 0.7}, Case{2, 500, 30}}) {
    Shown shown({{1, 0, std::vector<uint8_t>(2000, ten), 0, 1500}, {2, 0, std::vector<uint8_t>(2000, fifty), 0, 15000}},
                20000, 100);
    TChFunction* f = shown.apply(c.entry, 1, 1);
    shown.view.model.redraw();
    EXPECT_NEAR(shown.valueAt(*f, shown.plotLeft() + 300), c.expected, c.tolerance) << c.entry;
  }
}

// A scroll reuses the columns of the last pass instead of walking them again; the
// whole-screen functions still recompute the whole screen, as a full pass
// would.
TEST(FunctionChannels, ScrollingForwardGivesWhatAFullPassGives) {
  std::vector<uint8_t> samples;
  for (int k = 0; samples.size() < 200000; ++k) {
    const int low = 5 + k % 31;
    samples.insert(samples.end(), size_t(low), kLow);
    samples.insert(samples.end(), size_t(40 - low), kHigh);
  }
  samples.resize(200000);
  Shown shown({{1, 0, samples}}, 20000, 5000);
  TChFunction* duty = shown.apply(3, 1, 1);
  const int64_t to = 23456;
  shown.view.model.computeBaseY();
  ASSERT_TRUE(shown.view.pass.canScroll(shown.view.model, shown.view.geometry(), to));
  const int passes = shown.view.pass.passCount();
  shown.view.moveTo(to);
  ASSERT_EQ(shown.view.pass.passCount(), passes + 1);
  const TChannelRecord& out = *duty->OutChannel;
  const std::vector<int32_t> values(out.ColMax.begin(), out.ColMax.end());
  const std::vector<int16_t> ys(out.ColY.begin(), out.ColY.end());
  shown.view.pass.forget();
  shown.view.fullPass();
  EXPECT_EQ(std::vector<int32_t>(out.ColMax.begin(), out.ColMax.end()), values);
  EXPECT_EQ(std::vector<int16_t>(out.ColY.begin(), out.ColY.end()), ys);
  EXPECT_GT(std::set<int32_t>(values.begin(), values.end()).size(), 10u);
}
