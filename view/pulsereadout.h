// The pulse readout of a channel: period, half-periods, duty cycle and
// frequency of the pulses on screen, measured from the crossings of the
// channel's PulseLevel, and the text lines the view writes into its band.
// The widget draws the level line, the strokes and the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class OscModel;
struct TChannelRecord;

// The search asks for at most this many crossings (it lists one fewer); the
// readout needs the first three.
constexpr uint32_t kPulseReadoutCrossings = 5;
// Added to PulseEdges: list frames and intervals, read through the spike
// filter.
constexpr uint8_t kPulseReadoutFlags = 0x13;

// What one readout measured. Period, durations, duty and frequency keep the
// channel record's units: Period in seconds when only two crossings were
// found, in 10 us once the durations are known.
struct PulseReadout {
  int pairCount = 0;          // (crossing frame, interval) pairs found
  bool hasPeriod = false;     // two pairs or more
  bool hasDurations = false;  // three pairs or more
  bool valid = false;         // durations known and Period != 0
  long double Period = 0;
  long double DurationU = 0;  // 10 us
  long double DurationD = 0;  // 10 us
  long double Duty = 0;       // percent
  long double Frequency = 0;  // Hz
  std::vector<std::string> lines;
  std::vector<uint32_t> strokeFrames;  // crossings marked with a stroke
};

// Measures from the search's list (frame, interval in 10 us, frame, ...),
// using the channel's PulseEdges, PulseLevelMode and Show... settings.
PulseReadout measurePulses(const TChannelRecord& ch, const std::vector<int32_t>& pairs);

// Stores what was measured in the channel's Period, DurationU, DurationD,
// Duty and Frequency; what a short list could not measure keeps its value.
void applyPulseReadout(const PulseReadout& readout, TChannelRecord& ch);

// Searches frames from..to of the channel at list position `position` and
// measures; the record's fields are updated. An empty readout when there is
// no such channel.
PulseReadout runPulseReadout(OscModel& view, int position, uint32_t from, uint32_t to);

// The height of the readout's text in a band: the band shared by the lines,
// less 2 pixels between them. It is the height of a whole line, leading
// included, so the font is chosen to fit it (its pixel size is smaller).
int32_t pulseReadoutFontHeight(int32_t bandHeight, int lineCount);

// A half-period in 10 us as the readout writes it.
std::string pulseDurationText(int32_t tens);
// A duration as the readout and the meter write it: milliseconds up to
// 0.1 s, seconds beyond.
std::string durationText(double seconds);
