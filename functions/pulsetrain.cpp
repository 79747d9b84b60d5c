/*
 * Scans one channel's raw samples for crossings of Level and turns pairs of half periods into a
 * frequency, an engine speed or a duty cycle. The plotted trace is a polyline, and each value is
 * also written into the output's columns. DrawScreen picks the scan's start by looking back for an
 * earlier crossing. It drives PulseTrainScanner and pairs the half periods it returns, treating an
 * over-long one as a gap. It extends the scan once past the screen and passes each value to plot.
 * The subclasses decide what a period's value is, where it lies and what the columns store. Their
 * parameter setters turn hertz into MaxInterval.
 */
#include "functions/pulsetrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "functions/channelfunctions.h"
#include "view/crossing.h"
#include "view/oscmodel.h"
#include "view/sampleruns.h"

namespace {

// A crossing of the level from reference sample p: c lies strictly on the
// other side. Samples equal to the level cross nothing.
bool Crosses(uint8_t p, uint8_t c, uint8_t level) {
  // With level 200: p 200 to c 199 crosses, p 200 to c 201 crosses too, p 199 to c 200 does not.
  return c != p && ((p >= level && c < level) || (p <= level && c > level));
}

// Finds the crossings of a pulse train one after another. The reference
// sample changes only at a crossing.
class PulseTrainScanner {
 public:
  PulseTrainScanner(OscModel& model, uint8_t channel, uint8_t level, uint64_t start, int32_t freq)
      : reader_(model, channel, false), level_(level), e_(start), next_(start + 1), freq_(freq) {
    // The reference sample starts as the sample at start, and the first interval is measured from
    // start itself.
    p_ = reader_.runFrom(start).at(0);
  }

  // The next crossing up to frame `end`; interval: the time since the
  // previous one, in 10 us.
  bool Next(uint64_t end, int32_t& interval) {
    while (next_ <= end) {
      const SampleRun run = reader_.runFrom(next_);
      // The run is cut so that no sample past end is read.
      const uint64_t n = std::min(run.count, end - next_ + 1);
      for (uint64_t k = 0; k < n; ++k) {
        const uint8_t c = run.at(k);
        if (!Crosses(p_, c, level_)) continue;
        const uint64_t i = next_ + k;
        // The interval counts the frames from the previous crossing, or from start for the first
        // one.
        interval = crossingInterval(i - e_, freq_);
        p_ = c;
        e_ = i;
        next_ = i + 1;
        return true;
      }
      // A run with no crossing is skipped whole.
      next_ += n;
    }
    // next_ stays past the old end, so a later call with a larger end resumes where this one
    // stopped; the extension relies on this.
    return false;
  }
  uint64_t LastCrossing() const { return e_; }

 private:
  SampleRunReader reader_;
  const uint8_t level_;
  uint8_t p_ = 0;
  uint64_t e_;
  uint64_t next_;
  const int32_t freq_;
};

}  // namespace

std::string scaleTextOf(const std::string& text) {
  // Spaces and tabs are trimmed from both ends, and an all-blank text gives an empty string; "
  // 12345678 " gives "12345".
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, std::min<size_t>(5, last - first + 1));
}

// --- The scan ---

void PulseTrainFunction::AttachLevelButton(LevelButton* button) { useLevelButton(button, &Level); }

void PulseTrainFunction::setMinFrequency(int32_t hertz) {
  // E.g. freq 100000 and 50 Hz give 20000. A frequency above freq x 10 would give 0 and is held at
  // 1. Callers pass only positive values, so the division is by a nonzero number.
  MaxInterval = std::max<int32_t>(1, int32_t(int64_t(Model().freq()) * 10 / hertz));
}

int32_t PulseTrainFunction::minFrequency() const {
  // Integer division both ways: 300 Hz at freq 100000 gives 3333, which reads back as 1000000 /
  // 3333 = 300.
  return MaxInterval > 0 ? int32_t(int64_t(Model().freq()) * 10 / MaxInterval) : 0;
}

// The running state of the plotting in one pass: values in one column are
// averaged into the next point.
struct PulseTrainFunction::plotState {
  // The first plotted value of a pass never averages.
  bool first = true;
  // Sum and count gather the y of values that fall in the last point's column.
  int64_t sum = 0;
  int64_t count = 0;
};

void PulseTrainFunction::DrawScreen() {
  const ScanGeometry g = makeScanGeometry(*this);
  OscModel& model = Model();
  const int position = sourcePosition();
  if (position < 0 || position > 255 || g.freq <= 0 || !OutChannel) return;
  const uint8_t channel = uint8_t(position);

  // The crossing before the screen, when it is within one MaxInterval.
  const uint8_t first = model.rawSample(g.firstSample, channel, false);
  // A first sample equal to Level counts as low, so the first half period is low when the trace
  // starts at or below the level.
  const bool startsLow = first <= Level;
  const int64_t lookBack = lookBackSamples(g.freq);
  uint64_t start = g.firstSample;
  // No look-back when the screen starts closer to frame 0 than lookBack, and none when no earlier
  // crossing is found; the scan then starts at the first sample.
  if (lookBack > 0 && int64_t(g.firstSample) >= lookBack)
    for (int64_t f = int64_t(g.firstSample) - 1; f >= int64_t(g.firstSample) - lookBack; --f)
      if (Crosses(first, model.rawSample(uint64_t(f), channel, false), Level)) {
        // The frame after the crossing lies on the first sample's side, so the next crossing found
        // closes a whole half period.
        start = uint64_t(f) + 1;
        break;
      }

  points_.begin(Canvas, sourceColor());
  PulseTrainScanner scan(model, channel, Level, start, g.freq);
  uint64_t end = lastDataFrame(model, g.lastSample);
  int32_t interval = 0;
  // Without even one crossing nothing is drawn.
  if (!scan.Next(end, interval)) return;

  plotState state;
  bool extended = false, lastOne = false;
  bool pending = false, pendingLow = false;
  int32_t pendingX = 0;           // where the pending half period began
  uint64_t intervalStart = start;  // the crossing before the one just found
  int32_t previous = 0;
  for (int64_t n = 0;; ++n) {
    // Sides alternate with each crossing: n 0 is the side the screen starts on.
    const bool low = ((n % 2) != 0) != startsLow;
    const auto x = [&] { return g.xOf(int64_t(scan.LastCrossing())); };
    if (interval > MaxInterval) {
      // A gap: the half period before it stands on its own as a level,
      // the gap as a steady value.
      if (pending) {
        // A lone half period before a gap becomes a flat segment as long as it lasted: low at the
        // top of the trace, high on the base line.
        const int32_t y = pendingLow ? g.bottom - g.H : g.bottom;
        points_.add(pendingX, y);
        points_.add(pendingX + roundEven(previous * g.pixelsPerTens), y);
      }
      // The gap itself plots as 1 when spent low and 0 when spent high, and the pair count
      // restarts after it.
      plot(low ? 1 : 0, x(), g, state);
      pending = false;
    } else if (pending) {
      // Second half of a pair: the period ends at this crossing and is plotted there.
      plot(periodValue(interval, previous, low), x(), g, state);
      pending = false;
    } else {
      pending = true;
      pendingLow = low;
      // First half of a pair: only its side and starting x are kept until the next crossing.
      pendingX = g.xOf(int64_t(intervalStart));
    }
    previous = interval;
    intervalStart = scan.LastCrossing();
    if (lastOne) break;
    if (scan.Next(end, interval)) continue;
    if (extended) break;
    extended = true;
    // The scan is extended once, by MaxInterval converted to samples past the screen's last
    // sample; e.g. 500 at 100000 per second adds 500 frames. A crossing found there is used, then
    // the loop stops.
    end = lastDataFrame(model, uint32_t(g.lastSample + int64_t(MaxInterval) * g.freq / 100000));
    if (!scan.Next(end, interval)) break;
    lastOne = true;
  }
  points_.Draw();
}

void PulseTrainFunction::plot(double value, int32_t x, const ScanGeometry& g, plotState& state) {
  int32_t y = 0;
  // A value the subclass does not plot leaves the points and columns untouched.
  if (!yOf(value, g, y)) return;
  const bool havePrevious = !points_.Empty();
  // Before any point, the previous point is taken at the left edge, so the columns fill from the
  // plot's left to x.
  const PolylinePoint previous = havePrevious ? points_.last() : PolylinePoint{g.left, y};
  if (state.first) {
    state.first = false;
    state.sum = state.count = 0;
  } else if (havePrevious && x == previous.x) {
    state.sum += y;
    ++state.count;
    return;
  } else if (state.count > 0) {
    y = int32_t(state.sum / state.count);
    state.sum = state.count = 0;
  }
  // Crossings from the extension lie past the screen and are clamped to its right edge.
  x = std::min(x, g.right);
  if (!havePrevious) points_.add(g.left, y);
  points_.add(x, y);
  writeColumns(*OutChannel, g.left, previous.x, x, storedOf(value), y);
}

// --- Frequency ---

TChFunctionFreq::TChFunctionFreq(ChannelFunctions& view) : PulseTrainFunction(view) {
  Level = 200;
  // Equal to setMinFrequency(1): the minimum frequency reads back as 1 Hz.
  MaxInterval = Model().freq() * 10;
  setOutUnits("Гц", "5000", "0.00", 1, 0, 5000);
  addParam("Мин Частота ГЦ");
  addParam("Шкала ГЦ");
}

void TChFunctionFreq::SetParamText(TChFuncParam* param, const std::string& text) {
  const int32_t n = paramInteger(text);
  if (n > 0) {
    if (paramIndex(param) == 0) setMinFrequency(n);
    if (paramIndex(param) == 1) {
      OutUnits.HighValue = n;
      // A new scale also resets LowValue to 0.
      OutUnits.LowValue = 0;
      OutUnits.ScaleText = scaleTextOf(text);
    }
  }
  View->redrawSelectedChannel();
}

void TChFunctionFreq::GetParamText(TChFuncParam* param, std::string& text) {
  if (paramIndex(param) == 0) text = std::to_string(minFrequency());
  if (paramIndex(param) == 1) text = OutUnits.ScaleText;
}

double TChFunctionFreq::periodValue(int32_t interval, int32_t previous, bool) const {
  const int64_t period = int64_t(interval) + previous;
  // The two half periods in 10 us make the period: 500 + 500 = 1000, i.e. 10 ms, gives 100 Hz. A
  // zero period gives 0, which yOf drops.
  return period == 0 ? 0 : 100000.0 / double(period);
}

bool TChFunctionFreq::yOf(double value, const ScanGeometry& g, int32_t& y) const {
  // E.g. H 100, HighValue 5000 and 100 Hz put the point 2 pixels above the base line.
  if (value == 0 || OutUnits.HighValue == 0) return false;
  y = g.bottom - roundEven(g.H / OutUnits.HighValue * value);
  return true;
}

// For the engine speed, 25 Hz x 120 stores 3000.
int32_t TChFunctionFreq::storedOf(double value) const { return roundEven(Multiplier * value); }

int64_t TChFunctionFreq::lookBackSamples(int32_t freq) const {
  // Rounded: 500 tens at 100000 per second give 500 samples.
  return std::llround((long double)MaxInterval * freq / 100000);
}

// --- Engine speed from the ignition ---

TChFunctionRPMfromIGN::TChFunctionRPMfromIGN(ChannelFunctions& view) : TChFunctionFreq(view) {
  Level = 238;
  Multiplier = 120;
  // HighValue in hertz of the pulse train: 66 x 120 = 7920.
  setOutUnits("Об/мин", "7920", "0.", 1, 0, 66);
  // The Freq parameters are dropped, so the scale is index 0 and the minimum frequency stays at
  // the 1 Hz set by the Freq constructor.
  ParamList.clear();
  addParam("Шкала Об/Мин");
}

void TChFunctionRPMfromIGN::SetParamText(TChFuncParam* param, const std::string& text) {
  const int32_t n = paramInteger(text);
  if (n > 0 && paramIndex(param) == 0) {
    // Revolutions per minute to hertz: 6000 gives 50.
    OutUnits.HighValue = n / 120.0;
    OutUnits.ScaleText = scaleTextOf(text);
  }
  View->redrawSelectedChannel();
}

void TChFunctionRPMfromIGN::GetParamText(TChFuncParam* param, std::string& text) {
  if (paramIndex(param) != 0) return;
  char buffer[32];
  // %.15g prints 7920 without trailing decimals.
  std::snprintf(buffer, sizeof buffer, "%.15g", OutUnits.HighValue * 120);
  text = buffer;
}

// --- Duty cycle ---

TChFunctionDUTY::TChFunctionDUTY(ChannelFunctions& view) : PulseTrainFunction(view) {
  Level = 200;
  // Set directly, not through setMinFrequency.
  MaxInterval = 500;
  setOutUnits("%", "100", "0.", 1, 0, 100);
  addParam("Частота ГЦ");
}

void TChFunctionDUTY::SetParamText(TChFuncParam* param, const std::string& text) {
  const int32_t n = paramInteger(text);
  if (n > 0 && paramIndex(param) == 0) setMinFrequency(n);
  View->redrawSelectedChannel();
}

void TChFunctionDUTY::GetParamText(TChFuncParam* param, std::string& text) {
  if (paramIndex(param) == 0) text = std::to_string(minFrequency());
}

// The share of the period spent at or below the level.
double TChFunctionDUTY::periodValue(int32_t interval, int32_t previous, bool low) const {
  const int64_t period = int64_t(interval) + previous;
  // E.g. a low interval of 300 after a high 700 gives 0.3; a high interval of 300 after a low 700
  // gives 0.7.
  return period == 0 ? 0 : double(low ? interval : previous) / double(period);
}

bool TChFunctionDUTY::yOf(double value, const ScanGeometry& g, int32_t& y) const {
  // The value is a share from 0 to 1, so 1 reaches the full trace height.
  y = g.bottom - roundEven(g.H * value);
  return true;
}

// Stored as a whole percentage: 0.3 gives 30.
int32_t TChFunctionDUTY::storedOf(double value) const { return roundEven(value * 100); }

// Truncated here, where the frequency rounds.
int64_t TChFunctionDUTY::lookBackSamples(int32_t freq) const { return int64_t(MaxInterval) * freq / 100000; }
