// The channel functions read back what the synthesiser put into the
// demonstration's Suzuki recording (20 s, seed 1, 20 kHz): the idle-air
// solenoid's duty, the crankshaft speed, the injector's pulse widths and
// the ignition advance. Every plot column of every 5-second screen over the
// whole recording is compared with the truth around it.
//
// What the sampling allows, per function:
// - duty: a period is measured in whole frames between the edges (80 frames
//   at 250 Hz), and the two half periods that make a period may come from
//   neighbouring periods; the value is rounded to a whole percent. It lies
//   within the truth of the periods around its column, plus one frame of
//   80 (1.25 %) and the rounding. The recording's first period began before
//   it and cannot be measured.
// - crankshaft speed: 50 one-degree crossings (a 5 s screen) timed to the
//   frame. The speed lies within the truth speeds around its column, less
//   or more one frame of the reading's span. A screen's first reading is
//   timed from its first frame, not from a crossing: it may count up to one
//   degree of 50 too few. Compared below 1500 rpm only:
//   above, half a crank degree is shorter than a frame and the crossings
//   alias, as in a real 20 kHz recording of that sensor.
// - injector widths: whole pulses between two crossings: exact to a frame
//   (0.05 ms).
// - ignition advance: a count of whole crank degrees, exact; below 1500
//   rpm, as the crankshaft speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "functions/functionlist.h"
#include "sim/recordingout.h"
#include "sim/scenarios.h"
#include "tests/support/headlessview.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int32_t kScreenMs = 5000;
constexpr double kAliasingRpm = 1500;

// The recording and its truth, made once for all the tests here.
struct Suzuki {
  Suzuki() {
    synthesis = sim::synthesise("suzuki-h25a", {20, 1});
    sim::writeRecording(*synthesis, dir.file("suzuki.osd"));
  }
  TempDir dir;
  std::unique_ptr<sim::Synthesis> synthesis;
  const sim::Truth& truth() const { return synthesis->truth(); }
  double rate() const { return synthesis->frameRate(); }
};

const Suzuki& suzuki() {
  static const Suzuki recording;
  return recording;
}

// A view of the recording with entry `number` applied to channel `id`.
struct Screens {
  Screens(int number, int id) {
    view.open(suzuki().dir.file("suzuki.osd"), kScreenMs);
    view.model.SelectedId = id;
    const TChFunctionData* entry = &list[size_t(number - 1)];
    function = applyFunction(view.functions, entry, placementFor(entry).item);
  }
  HeadlessView view;
  TFunctionList list = makeFunctionList();
  TChFunction* function = nullptr;

  // Calls visit(column, value, firstFrame, lastFrame) for every column that
  // holds frames on every screen of the recording.
  template <typename Visit>
  void eachColumn(Visit visit) {
    const int64_t screen = view.samplesPerScreen();
    const int64_t last = int64_t(view.model.filelen) - screen;
    for (int64_t position = 0; position <= last; position += screen) {
      view.moveTo(position);
      const int32_t left = view.model.xofs + view.model.InfoPanelWidth;
      for (int64_t x = view.pass.firstColumn(); x <= view.pass.lastColumn(); ++x) {
        const double value = function->valueOfColumn(function->OutChannel->ColMax[size_t(x - left)]);
        visit(x, value, view.pass.frameAtColumn(x), view.pass.lastFrameAtColumn(x));
      }
    }
  }
};

// The event at or after a column's first frame and its neighbours (events
// sorted by frame): a value holds from one event to the next.
template <typename Event, typename FrameOf>
std::vector<const Event*> eventsAround(const std::vector<Event>& events, FrameOf frameOf, int64_t firstFrame) {
  auto at = std::lower_bound(events.begin(), events.end(), firstFrame,
                             [&](const Event& e, int64_t frame) { return frameOf(e) < frame; });
  std::vector<const Event*> near;
  for (auto it = at == events.begin() ? at : at - 1; it != events.end() && near.size() < 3; ++it) near.push_back(&*it);
  return near;
}

}  // namespace

TEST(FunctionsAgainstTruth, IdleAirSolenoidDuty) {
  // Each period's duty from its frames, as sampling gives it.
  struct Period {
    int64_t start, end;
    double duty;
  };
  std::vector<Period> periods;
  std::vector<sim::PwmTruth> pwm;
  for (const sim::PwmTruth& p : suzuki().truth().pwm)
    if (p.channel == 3) pwm.push_back(p);
  for (size_t k = 0; k + 1 < pwm.size(); ++k) {
    const auto& p = pwm[k].period;
    const int64_t next = pwm[k + 1].period.startFrame;
    periods.push_back({p.startFrame, next, 100.0 * double(p.offFrame - p.startFrame) / double(next - p.startFrame)});
  }
  ASSERT_GT(periods.size(), 4000u);

  Screens s(3, 3);
  ASSERT_TRUE(s.function);
  constexpr double kTolerance = 100.0 / 80 + 0.5;
  int compared = 0;
  double worst = 0;
  s.eachColumn([&](int64_t x, double value, int64_t first, int64_t last) {
    // Two columns either side: a value is written at the column of the
    // edge that completes its period.
    const int64_t from = first - 2 * (last - first + 1), to = last + 2 * (last - first + 1);
    double low = 1e9, high = -1e9;
    for (const Period& p : periods)
      if (p.end > from && p.start < to) low = std::min(low, p.duty), high = std::max(high, p.duty);
    if (low > high || first < periods.front().end) return;
    if (value == 0 && x > s.view.pass.lastColumn() - 2) return;  // past the last period measured
    const double off = std::max({0.0, low - value, value - high});
    worst = std::max(worst, off);
    EXPECT_LE(off, kTolerance) << "column " << x << " frames " << first << ".." << last << " value " << value
                               << " truth " << low << ".." << high;
    ++compared;
  });
  EXPECT_GT(compared, 3900);
  RecordProperty("worst_duty_difference", std::to_string(worst));
}

TEST(FunctionsAgainstTruth, CrankshaftSpeed) {
  const sim::EngineTimeline& timeline = suzuki().synthesis->plan().timeline;
  const double rate = suzuki().rate();
  Screens s(9, 7);
  ASSERT_TRUE(s.function);
  int compared = 0;
  double worst = 0;
  double firstReading = 0;  // the screen's first reading while it is shown, else 0
  s.eachColumn([&](int64_t x, double value, int64_t first, int64_t last) {
    if (x == s.view.pass.firstColumn()) firstReading = -1;
    // The screen's first reading waits for 50 crossings; the last columns
    // may lie past the last one.
    if (value == 0) return;
    if (firstReading < 0) firstReading = value;
    if (value != firstReading) firstReading = 0;
    const int64_t width = last - first + 1;
    double low = 1e9, high = 0;
    for (int64_t f = first - 3 * width; f <= last + 3 * width; f += 10) {
      const double rpm = timeline.degPerSecondAt(double(f) / rate) / 6;
      low = std::min(low, rpm), high = std::max(high, rpm);
    }
    if (high > kAliasingRpm) return;
    // 50 degrees take this many frames at the lowest speed; the reading's
    // span is timed to a frame at each end.
    const double spanFrames = 50 / (low * 6) * rate;
    const double tolerance = 2 / spanFrames + 0.002 + (firstReading > 0 ? 1.0 / 50 : 0);
    const double off = std::max({0.0, low * (1 - tolerance) - value, value - high * (1 + tolerance)});
    worst = std::max(worst, std::max({0.0, low - value, value - high}) / low);
    EXPECT_EQ(off, 0) << "column " << x << " frames " << first << ".." << last << " value " << value << " truth "
                      << low << ".." << high;
    ++compared;
  });
  EXPECT_GT(compared, 3000);
  RecordProperty("worst_speed_difference", std::to_string(worst));
}

TEST(FunctionsAgainstTruth, InjectorPulseWidths) {
  std::vector<sim::InjectionTruth> injections;
  for (const sim::InjectionTruth& i : suzuki().truth().injections)
    if (std::find(i.channels.begin(), i.channels.end(), 2) != i.channels.end()) injections.push_back(i);
  ASSERT_GT(injections.size(), 60u);
  const double rate = suzuki().rate();
  Screens s(6, 2);
  ASSERT_TRUE(s.function);
  int compared = 0;
  s.eachColumn([&](int64_t x, double value, int64_t first, int64_t) {
    if (value == 0) return;  // past the screen's last pulse
    const auto near =
        eventsAround(injections, [](const sim::InjectionTruth& i) { return i.injection.startFrame; }, first);
    bool matches = false;
    for (const sim::InjectionTruth* i : near) {
      const double width = double(i->injection.endFrame - i->injection.startFrame) / rate * 1000;
      matches |= std::abs(value - width) <= 0.05 + 1e-9;
    }
    EXPECT_TRUE(matches) << "column " << x << " frame " << first << " value " << value;
    ++compared;
  });
  EXPECT_GT(compared, 3500);
}

TEST(FunctionsAgainstTruth, IgnitionAdvance) {
  std::vector<sim::SparkTruth> sparks;
  for (const sim::SparkTruth& t : suzuki().truth().sparks)
    if (std::find(t.channels.begin(), t.channels.end(), 1) != t.channels.end()) sparks.push_back(t);
  ASSERT_GT(sparks.size(), 500u);
  Screens s(7, 1);
  ASSERT_TRUE(s.function);
  EXPECT_EQ(s.function->OutChannel->Id, 9);
  int compared = 0;
  s.eachColumn([&](int64_t x, double value, int64_t first, int64_t) {
    if (value == 0) return;
    const auto near = eventsAround(sparks, [](const sim::SparkTruth& t) { return t.spark.frame; }, first);
    bool aliased = false, matches = false;
    for (const sim::SparkTruth* t : near) {
      aliased |= t->spark.rpm > kAliasingRpm;
      matches |= value == -std::min(t->spark.advanceDeg, 45.0);
    }
    if (aliased) return;
    EXPECT_TRUE(matches) << "column " << x << " frame " << first << " value " << value;
    ++compared;
  });
  EXPECT_GT(compared, 2500);
}
