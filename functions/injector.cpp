/*
 * Finds injector pulses on the visible screen and draws each pulse's width in milliseconds as a
 * held step. BeginDraw rebuilds pulses as flat (start, width) pairs from crossingSearch. It
 * searches the source channel alone, or every channel typed as an injector when AllChannels is
 * nonzero, merged by start. A search that throws leaves the list empty and sets searchFailed,
 * which DrawScreen prints as "Error". DrawScreen only reads what BeginDraw left, so it must run
 * after it.
 */
#include "functions/injector.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "functions/channelfunctions.h"
#include "functions/functionlist.h"
#include "functions/pulsetrain.h"
#include "view/crossing.h"
#include "view/oscmodel.h"

namespace {

// Whole pulses (start, width) through the spike filter.
constexpr uint8_t kPulseFlags = kCrossRecordFrame | kCrossRecordInterval | kCrossVoltageRises | kCrossVoltageFalls |
                                kCrossFiltered | kCrossPulse;  // 63
// Reset before every crossingSearch call, so each injector channel of the merged search starts
// from the same count.
constexpr uint32_t kPulseSearchLimit = 10000;

}  // namespace

TChFunctionInjector::TChFunctionInjector(ChannelFunctions& view) : TChFunction(view) {
  // The value columns hold hundredths of a millisecond.
  setOutUnits("мс", "30", "0.00", 100, 0, 30);
  // SetParamText and GetParamText tell the parameters apart by paramIndex: this order makes "Все
  // каналы" index 0 and the width scale index 1.
  addParam("Все каналы", 1);
  addParam("Макс длительность", 2);
}

void TChFunctionInjector::SetParamText(TChFuncParam* param, const std::string& text) {
  const int32_t n = paramInteger(text);
  // Only the low byte is kept: 1 or 2 turn the merged search on, while 256 becomes 0 and keeps the
  // source channel alone.
  if (paramIndex(param) == 0) AllChannels = uint8_t(n);
  // The width is divided by the scale: a scale of 0 or less is ignored.
  if (paramIndex(param) == 1 && n > 0) {
    OutUnits.HighValue = n;
    OutUnits.ScaleText = scaleTextOf(text);
  }
  View->redrawSelectedChannel();
}

void TChFunctionInjector::GetParamText(TChFuncParam* param, std::string& text) {
  if (paramIndex(param) == 0) text = std::to_string(AllChannels);
  // The scale reads back as the trimmed typed text, up to 5 characters, not as HighValue.
  if (paramIndex(param) == 1) text = OutUnits.ScaleText;
}

void TChFunctionInjector::AttachLevelButton(LevelButton* button) { useLevelButton(button, &Level); }

void TChFunctionInjector::BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas,
                                    uint32_t further) {
  TChFunction::BeginDraw(rect, firstSample, canvas, further);
  pulses.clear();
  const OscModel& model = Model();
  // The search ends one screen length after FirstSample, cut to the last frame with data; e.g. 20
  // ms at 100000 samples per second from frame 5000 ends at 7000.
  const uint32_t end =
      lastDataFrame(model, uint32_t(FirstSample + std::llround((long double)model.ScreenLengthMS / 1000 * model.freq())));
  if (end <= FirstSample) return;
  try {
    findPulses(end);
    searchFailed = false;
  } catch (const std::exception&) {
    // A recording that cannot be read here shows "Error" on the trace.
    pulses.clear();
    searchFailed = true;
  }
}

void TChFunctionInjector::findPulses(uint32_t end) {
  OscModel& model = Model();
  if (AllChannels == 0) {
    const int position = sourcePosition();
    if (position < 0 || position > 255) return;
    uint32_t count = kPulseSearchLimit;
    crossingSearch(model, FirstSample, end, kPulseFlags, count, &pulses, uint8_t(position), Level);
    return;
  }
  std::vector<int32_t> found;
  for (int id = 1; id <= model.channelCount(); ++id) {
    const TChannelRecord* ch = model.channelById(id);
    const int position = model.positionOfId(id);
    if (!ch || ch->TypeCode != kTypeInjector || position < 0 || position > 255) continue;
    uint32_t count = kPulseSearchLimit;
    crossingSearch(model, FirstSample, end, kPulseFlags, count, &found, uint8_t(position), Level);
  }
  if (found.empty()) return;
  // Pulses of every injector in time order, each start with its own width.
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // An odd value left at the end of the flat list has no width and is dropped.
  for (size_t i = 0; i + 1 < found.size(); i += 2) pairs.push_back({found[i], found[i + 1]});
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    // Starts are compared unsigned because frame numbers sit in int32 slots; the stable sort keeps
    // pulses with equal starts in channel order.
    return uint32_t(a.first) < uint32_t(b.first);
  });
  for (const auto& [start, width] : pairs) {
    pulses.push_back(start);
    pulses.push_back(width);
  }
}

void TChFunctionInjector::DrawScreen() {
  const ScanGeometry g = makeScanGeometry(*this);
  if (!OutChannel || g.freq <= 0) return;
  // E.g. 100000 samples per second gives 100, the least gap in samples for a pulse to be drawn.
  const int32_t samplesPerMs = g.freq / 1000;
  if (searchFailed && Canvas) Canvas->Text(g.left + 4, g.bottom, "Error", clRed);
  points_.begin(Canvas, sourceColor());
  HeldSteps steps;
  int64_t previousStart = 0;
  int32_t previousWidth = 0;
  for (size_t j = 0; j + 1 < pulses.size(); j += 2) {
    const int64_t start = uint32_t(pulses[j]);
    const int32_t width = pulses[j + 1];
    // Widths count 10 us, so 250 becomes 2.5 ms.
    const double value = width / 100000.0 * 1000;  // ms
    if (j > 0) {
      // Samples from the previous pulse's end to this start, its width turned into samples at freq
      // / 100000 per 10 us. At 100000 per second, previous start 1000 and width 250, a start at
      // 1300 leaves 50 < 100 and is skipped. A skipped pulse still becomes the previous one.
      const double gap = double(start - previousStart) - double(previousWidth) * g.freq / 100000;
      previousStart = start;
      previousWidth = width;
      if (samplesPerMs > gap) continue;
    }
    previousStart = start;
    previousWidth = width;
    // y scales the width against HighValue in ms; the column gets hundredths of a ms.
    holdStep(points_, steps, *OutChannel, g, g.xOf(start), g.bottom - roundEven(g.H * value / OutUnits.HighValue),
             roundEven(value * 100));
  }
  if (points_.Empty()) return;
  if (Canvas) Canvas->dottedLine(g.left, g.bottom, g.right, g.bottom, clGray);
  points_.Draw();
}
