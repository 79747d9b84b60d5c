// Meter mode's measurement: between the column where the drag began and the
// pointer, the level under the pointer on the channel there, its value, the
// time between the two columns and the crossings of that level. A pure
// function of the model and the last pass's frame tables, run on every
// pointer move; the widget only draws what it returns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DrawPass;
class OscModel;

// The meter asks the crossing search for at most this many crossings.
constexpr uint32_t kMeterCrossings = 30;

struct MeterReading {
  int channel = -1;     // list position of the channel under the pointer, -1 none
  uint8_t level = 0;    // raw code under the pointer
  double value = 0;     // its value, Inverted applied
  bool searched = false;  // a stored channel with a time base: the crossings below are known
  double seconds = 0;   // time between the two columns
  std::vector<int32_t> crossingFrames;
  double hertz = 0;     // from the crossings; 0 when they do not give one
};

// startX: the column where the drag began; x, y: the pointer.
MeterReading readMeter(OscModel& model, const DrawPass& pass, int startX, int x, int y);

// The lines of the meter's box, in order: time, crossings, level, frequency
// (or the invalid mark), then the intervals between crossings.
struct MeterLine {
  enum Kind { Time, Count, Level, Frequency, NoFrequency, Interval };
  Kind kind;
  std::string text;
};
std::vector<MeterLine> meterLines(const MeterReading& reading, int32_t freq);
