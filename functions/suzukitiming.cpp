/*
 * Measures ignition timing in degrees from three kinds of channel: ignition, reference and
 * crankshaft. BeginDraw finds them by type code and collects, for the screen, the reference edges
 * and every spark, with sparks of several ignition channels sorted together. DrawScreen runs after
 * it. For each spark it counts crank crossings from each reference edge at or before the spark and
 * turns the count into an advance relative to kReferenceToTdc. Each advance is drawn as a held
 * step around the trace's centre line and written into the output's columns in hundredths of a
 * degree.
 */
#include "functions/suzukitiming.h"

#include <algorithm>
#include <cmath>

#include "functions/channelfunctions.h"
#include "functions/functionlist.h"
#include "view/crossing.h"
#include "view/oscmodel.h"

namespace {

constexpr uint32_t kEventLimit = 10000;
// Crank crossings from the reference edge to top dead centre.
constexpr int kReferenceToTdc = 110;
// The count passed into each crank search; advanceOf later rejects counts of kReferenceToTdc and
// above.
constexpr uint32_t kCrankCountLimit = 200;
// Ignition channels past the sixteenth are left out.
constexpr size_t kMaxIgnitionChannels = 16;

// The reference's voltage rises (its code falls); the ignition's code rises
// at the spark; the crank counts both ways.
constexpr uint8_t kReferenceFlags = kCrossFiltered | kCrossVoltageRises | kCrossRecordFrame;  // 21
constexpr uint8_t kIgnitionFlags = kCrossFiltered | kCrossVoltageFalls | kCrossRecordFrame;    // 25
constexpr uint8_t kCrankFlags = kCrossFiltered | kCrossVoltageFalls | kCrossVoltageRises;           // 28

}  // namespace

TChFunctionSUZUKITiming::TChFunctionSUZUKITiming(ChannelFunctions& view) : TChFunction(view) {
  // The value columns hold hundredths of a degree; the readout shows degrees.
  setOutUnits("Deg", "45", "0°", 100, 0, 90);
}

bool TChFunctionSUZUKITiming::advanceOf(uint32_t crossings, double highValue, double& advance) {
  // A count of 0, or one that reaches top dead centre, gives no advance.
  if (crossings == 0 || crossings >= uint32_t(kReferenceToTdc)) return false;
  // Counts 1..109 give -109..-1, so the advance is always negative.
  advance = double(crossings) - kReferenceToTdc;
  // Held within half the scale: with HighValue 90, a count of 50 gives -60, shown as -45.
  if (std::abs(advance) > highValue / 2) advance = std::copysign(highValue / 2, advance);
  return true;
}

void TChFunctionSUZUKITiming::BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas,
                                        uint32_t further) {
  TChFunction::BeginDraw(rect, firstSample, canvas, further);
  OscModel& model = Model();
  ignition_.clear();
  reference_ = crankshaft_ = -1;
  referenceEvents.clear();
  ignitionEvents.clear();
  for (int id = 1; id <= model.channelCount(); ++id) {
    const TChannelRecord* ch = model.channelById(id);
    const int position = model.positionOfId(id);
    if (!ch || position < 0 || position > 255) continue;
    if ((ch->TypeCode == kTypeIgnitionPrimary || ch->TypeCode == kTypeIgnitionTrigger) &&
        ignition_.size() < kMaxIgnitionChannels)
      ignition_.push_back(position);
    // With several channels of one type, the last one found is used.
    if (ch->TypeCode == kTypeCrankshaft) crankshaft_ = position;
    if (ch->TypeCode == kTypeReference) reference_ = position;
  }
  // Nothing to measure without all three.
  if (ignition_.empty() || reference_ < 0 || crankshaft_ < 0) return;
  const uint32_t end =
      lastDataFrame(model, uint32_t(std::llround((long double)model.ScreenLengthMS / 1000 * model.freq()) + FirstSample));
  if (end <= FirstSample) return;
  uint32_t count = kEventLimit;
  crossingSearch(model, FirstSample, end, kReferenceFlags, count, &referenceEvents, uint8_t(reference_),
                 referenceLevel);
  for (int position : ignition_) {
    count = kEventLimit;
    crossingSearch(model, FirstSample, end, kIgnitionFlags, count, &ignitionEvents, uint8_t(position),
                   ignitionLevel);
  }
  // Several channels' sparks are merged by frame, compared unsigned as they sit in int32 slots.
  if (ignition_.size() > 1)
    std::sort(ignitionEvents.begin(), ignitionEvents.end(),
              [](int32_t a, int32_t b) { return uint32_t(a) < uint32_t(b); });
}

void TChFunctionSUZUKITiming::DrawScreen() {
  const ScanGeometry g = makeScanGeometry(*this);
  // A missing reference leaves referenceEvents empty, so no step is drawn.
  if (!OutChannel || crankshaft_ < 0 || OutUnits.HighValue == 0) return;
  OscModel& model = Model();
  // Zero advance lies on the centre; the advance is scaled against HighValue around it.
  const int32_t centre = g.bottom - g.H / 2;
  points_.begin(Canvas, sourceColor());
  HeldSteps steps;
  size_t from = 0;  // where the walk over the reference events resumes
  for (int32_t fire : ignitionEvents) {
    const uint32_t spark = uint32_t(fire);
    size_t r = from;
    for (; r < referenceEvents.size(); ++r) {
      const uint32_t reference = uint32_t(referenceEvents[r]);
      // Reference edges after the spark belong to later sparks.
      if (reference > spark) break;
      uint32_t m = kCrankCountLimit;
      double advance = 0;
      // advanceOf reads m after the search as the number of crank crossings from the edge to the
      // spark; a failed search or a rejected count draws nothing.
      if (!crossingSearch(model, reference, spark, kCrankFlags, m, nullptr, uint8_t(crankshaft_), referenceLevel) ||
          !advanceOf(m, OutUnits.HighValue, advance))
        continue;
      // With H 100 and HighValue 90, an advance of -45 lands on the base line.
      holdStep(points_, steps, *OutChannel, g, g.xOf(spark),
               g.bottom - roundEven(g.H * advance / OutUnits.HighValue) - g.H / 2, roundEven(advance * 100));
    }
    // Sparks are in time order, so the next one resumes at the last reference edge reached here; r
    // > 0 keeps the index from going below 0.
    from = r > 0 ? r - 1 : 0;
  }
  if (points_.Empty()) return;
  if (Canvas) Canvas->dottedLine(g.left, centre, g.right, centre, clGray);
  points_.Draw();
}
