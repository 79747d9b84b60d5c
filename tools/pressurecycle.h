// Cylinder pressure analysis: finding top dead centre (TDC) on the trace of
// an in-cylinder pressure sensor, the screen that shows one engine cycle,
// and the layout of the four strokes laid over it.
//
// A compression peak rises above the synchronisation level and falls back.
// Raw codes run opposite to the voltage, so "above the level" is a code
// below it. TDC is the middle of the stretch above the level, when that
// stretch lasts longer than 0.5 ms (narrower peaks are noise):
//
//   code  ~~~~~~~\         /~~~~~~~~  level
//                 \__TDC__/
//                 c1      c2          TDC = (c1 + c2) div 2
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class OscModel;

constexpr int32_t kPressureSensorType = 14;
// Frames and intervals of both directions; the first rising code (a falling
// pressure) only starts the timing; samples as recorded.
constexpr uint8_t kTdcSearchFlags = 79;
constexpr uint32_t kTdcSearchLimit = 50;
constexpr uint32_t kTdcSearchFrames = 200000;
constexpr int32_t kTdcMinPeakTens = 50;  // 0.5 ms in 10 us
// The automatic search starts this many frames after the screen's first.
constexpr uint32_t kTdcSearchOffset = 100;
// The level sits this far below the highest pressure on screen (in codes).
constexpr int kSyncLevelMargin = 10;
constexpr int kSyncLevelCeiling = 245;

struct PressureCycle {
  uint32_t cycleStart = 0;   // frame of the first TDC
  uint32_t cycleEnd = 0;     // frame of the next TDC
  uint32_t searchStart = 0;  // where the next TDC search begins
};

// A stretch above the level found in a search's list of (crossing frame,
// interval in 10 us) pairs: c1 and c2 are its crossings.
struct TdcPeak {
  uint32_t c1 = 0;
  uint32_t c2 = 0;
  uint32_t tdc() const { return uint32_t((uint64_t(c1) + c2) / 2); }
};

// The first stretch above `level` longer than 0.5 ms among the pairs, whose
// middle sample (read by sampleAt) lies above it. `count` is what the search
// returned (crossings counted, minus one).
std::optional<TdcPeak> peakOfCrossings(const std::vector<int32_t>& pairs, uint32_t count, uint8_t level,
                                       const std::function<uint8_t(uint32_t frame)>& sampleAt);

// Searches the channel at list position `channel` from cycle.searchStart for
// the next TDC. Found: the cycle moves on by one TDC (start = the old end,
// end = the new TDC) and the next search starts after the peak.
bool findNextTdc(OscModel& view, int channel, uint8_t level, PressureCycle& cycle);

// The level of an automatic search: a little below the highest pressure on
// screen (the smallest code); a flat trace at the bottom keeps the old level.
uint8_t syncLevelFor(uint8_t smallestCode, uint8_t currentLevel);

// The screen for a found cycle: 1.4 cycles long, starting a fifth of a cycle
// before the first TDC (or at the recording's start).
struct CycleScreen {
  int32_t screenLengthMS = 0;
  int64_t position = 0;
};
CycleScreen screenForCycle(const PressureCycle& cycle, int32_t freq);

// The visible screen taken as one cycle, a tenth of the screen in from
// either end.
PressureCycle screenAsCycle(int64_t position, int32_t freq, int32_t screenLengthMS);

// The engine speed of a cycle of `samplesPerCycle` frames (two turns).
std::optional<double> cycleRpm(int64_t samplesPerCycle, int32_t freq);
std::string rpmText(double rpm);  // "60 об/мин"

// The crank angle of x between the cycle's marks (start 0°, end 720°).
int64_t crankAngle(int64_t x, int32_t startX, int32_t endX);
// "123°", with " (130°)" after it when a delay shifts the marker.
std::string crankAngleText(int64_t x, int32_t startX, int32_t endX, int64_t shift);

// What the overlay draws, computed from the two marks and the view.
struct StrokeLayout {
  std::array<int32_t, 5> x{};           // 0°, 180°, 360°, 540°, 720°
  std::array<std::string, 5> angles;    // "0°" ... "720°"
  std::array<std::string, 5> deadCentres;  // "BMT" / "HMT"
  std::array<std::string, 4> strokes;   // the stroke names, between x[k] and x[k+1]
  std::string speed;                    // empty when the speed is unknown
};
// Nothing when the marks are not both on the plot's side (x >= 0) with the
// end right of the start.
std::optional<StrokeLayout> layOutStrokes(int32_t startX, int32_t endX, int64_t samplesPerCycle, int32_t freq);
