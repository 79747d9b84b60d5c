// An instrument that lives inside the program, for a machine without the
// hardware: eight inputs fed by the synthesiser's engine signals or by a
// calibrator's steady voltages, each digitised by a front end with a small
// error of its own, streamed in real time exactly as the instrument does.
//
//   inputs 1..8 --> front end of the line's range --> raw codes --> queue --> Read
//   (scenario or      (gain, offset, bow of          (worker thread,   (GUI thread,
//    calibrator)       that line in that range)        real-time pace)   whole scans)
//
// Blocks: the enabled inputs interleaved in ascending order, each block one
// sample early. Its first byte is the last enabled input's sample of the
// scan before, so every block has the same phase and the scan table's entry
// 1 always names the last input:
//
//   block k:    | 7 | 2 5 7 | 2 5 7 | ... | 2 5 7 |      (inputs 2, 5, 7)
//   block k+1:                          | 7 | 2 5 7 | ...
//                                         '-- repeats block k's last byte
//
// A worker thread makes the scans that are due every few milliseconds and
// appends them to a queue under a lock; Read takes whole scans from it on
// the caller's thread, waiting a moment when nothing is there yet. Every
// other operation runs on the GUI thread.
//
// While connected the instrument fills the range table (version 102) and
// starts the conversion tables at the nominal relation, so uncalibrated
// readings show the front ends' errors; releasing it empties them again.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/device.h"
#include "acquisition/ranges.h"

// The error of one input line's front end in one range, in fractions of the
// range's span: position u = (V - bottom) / (top - bottom) comes out as
//
//   u' = gain * u + offset + bow * 4u(1 - u)
//
// so `bow` is the bend at mid range and nothing at the ends.
struct FrontEndError {
  double gain = 1;
  double offset = 0;
  double bow = 0;
};
using FrontEndErrors = std::array<std::array<FrontEndError, kInputLines>, kMaxRanges>;

// The raw code the front end gives for `volts` in the range bottom..top
// (hundredths): the nominal code of u', ties to even, clipped to 0..255.
uint8_t frontEndCode(int32_t bottom, int32_t top, const FrontEndError& error, double volts);
// Small errors for every line and range, the same for the same seed: gain
// within 2 %, offset within 3 codes, bow within 0.8 of a code.
FrontEndErrors defaultFrontEndErrors(uint64_t seed);

// What the simulated instrument describes itself with: version 1.02, four
// ranges (0..15 V and 0..150 V on every line, -1.5..1.5 V on lines 1 to 4,
// -15..15 V on every line).
RangeDescriptors simulatedRangeTable();
// Conversion tables that change nothing: every raw code is its own code and
// stands for its nominal voltage. What an instrument starts with before
// calibration.
void fillNominalConversion(const RangeDescriptors& table, CodeTableArray& codes, VoltageTableArray& volts);

// The instrument's range for a signal of bottom..top (hundredths) on line
// 1..8: the same bounds, else the narrowest range that holds them, else the
// widest; -1 when the line has no range at all.
int rangeForSignal(const RangeDescriptors& table, int line, int32_t bottom, int32_t top);

// A scenario's channel as the channel table takes it.
struct ScenarioLine {
  int line;  // 1..8
  std::string name;
  int32_t type;
  int range;
  std::string comment;
  bool sync;  // the motor tester's sync clamp
};
std::vector<ScenarioLine> scenarioLines(const std::string& scenario, const RangeDescriptors& table);

// The calibrator: the same steady voltage on every input unless a line is
// given its own.
constexpr const char* kCalibratorScenario = "";

class SimulatedInstrument final : public InstrumentDevice {
 public:
  // `scenario`: a synthesiser scenario whose channel k feeds input k, or
  // kCalibratorScenario.
  explicit SimulatedInstrument(std::string scenario = kCalibratorScenario, uint64_t seed = 1);
  ~SimulatedInstrument() override;

  // --- InstrumentDevice ---
  bool connect() override;
  int SetBlockSize(int size) override;
  void SetMode(uint16_t mode) override;
  int Read(uint8_t* destination, int count, uint8_t scanSize, int reserved) override;
  void Halt() override;
  void CloseDevice() override;
  void setInputRanges(const std::array<int, kInputLines>& ranges) override;
  void setRateDivisor(int32_t divisor) override;
  int32_t currentRate() const override;

  // --- The simulation's own controls (GUI thread) ---
  // Another scenario (or the calibrator); a running stream starts over.
  void setScenario(const std::string& scenario);
  const std::string& Scenario() const { return scenario_; }
  // The calibrator's voltage on every input, or on line 1..8 alone. Takes
  // effect with the next scans, also while streaming.
  void setCalibratorVolts(double volts);
  void setCalibratorVolts(int line, double volts);
  double calibratorVolts(int line) const;
  void setFrontEndError(int range, int line, const FrontEndError& error);
  const FrontEndError& error(int range, int line) const;
  // The next `count` block-size requests go unanswered (0), as an
  // instrument that drops off the bus for a moment.
  void missAnswers(int count) { unanswered_ = count; }

  bool Connected() const { return connected_; }
  bool streaming() const { return worker_.joinable(); }
  uint8_t inputMask() const { return mask_; }
  // Scans dropped because nobody read them in time.
  int64_t droppedScans() const;

 private:
  // What a stream was started with; the worker reads nothing else of the
  // instrument but the calibrator's voltages and the stop flag.
  struct StreamSetup {
    std::vector<int> lines;  // enabled input indexes 0..7, ascending
    std::array<int, kInputLines> ranges{};
    RangeDescriptors table;
    FrontEndErrors errors;
    int32_t divisor = 1;
    std::string scenario;
    uint64_t seed = 1;
  };
  class inputFeed;

  void startStreaming(uint8_t mask);
  void stopStreaming();
  void restartIfStreaming();
  void stream(StreamSetup setup);  // the worker thread
  void produce(const StreamSetup& setup);
  void append(const std::vector<uint8_t>& scans, int scanBytes, int64_t capacityBytes);

  std::string scenario_;
  uint64_t seed_;
  uint64_t runs_ = 0;  // streams started: each scenario run continues with new numbers
  bool connected_ = false;
  int unanswered_ = 0;
  uint8_t mask_ = 0;
  std::array<int, kInputLines> ranges_{};
  int32_t divisor_ = 1;
  RangeDescriptors table_;
  FrontEndErrors errors_;
  std::array<std::atomic<double>, kInputLines> calibratorVolts_{};

  std::thread worker_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_.
  bool stop_ = false;
  std::deque<uint8_t> queue_;  // whole scans
  int scanBytes_ = 0;
  uint8_t leading_ = 0;  // the last input's sample of the scan before the queue
  int64_t dropped_ = 0;
};
