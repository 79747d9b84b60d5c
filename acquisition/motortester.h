// The motor tester without a window: finds one engine cycle between two
// edges of the sync clamp on cylinder 1, divides it into one period per
// cylinder, finds every cylinder's spark on the capacitive pickup and
// measures its breakdown voltage, burn voltage and burn duration.
//
// The loop is a state machine like the oscilloscope's: step() makes one
// read with its search (and, once a cycle is complete, the measurements)
// and returns the milliseconds to wait. The page drives it from a timer,
// the headless command and the tests in a plain loop.
//
// Live buffer (8,200,000 bytes):
//
//   0          O                                              4,100,000      8,200,000
//   |lead|scan 1|scan 2| ... one engine cycle and a bit ...   |DisplayRecord |
//
// Scans are interleaved samples of N channels: classic ignition N = 2
// (pickup, sync clamp), DIS N = 3 (pickup -, pickup +, sync clamp); the sync
// clamp is the last. Two ways to address a scan, as the searches and the
// measurements always have:
//
//   search:      scan s (from 1), channel c  ->  data[(s - 1) * N + c]
//   measurement: the pickup sample of scan s ->  data[N * s]
//
// so a measurement "at scan s" reads the pickup one scan after the search's
// scan s: a crossing found at scan s is measured from the first sample past
// it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/oscilloscope.h"
#include "acquisition/samplesource.h"
#include "recording/channels.h"

// The per-cylinder tables hold this many positions.
constexpr int kMotorPositions = 10;
// The cycle's half of the live buffer, and the display record after it.
constexpr int64_t kMotorCycleBytes = 4100000;
constexpr int64_t kDisplayRecordOffset = 4100000;
constexpr int64_t kDisplayRecordBytes = 4100000;
// The instrument's total rate while the tester runs.
constexpr int32_t kMotorDeviceRate = 400000;
// The longest window per cylinder the display record holds for ten
// cylinders of three channels at the full rate.
constexpr int32_t kMaxMotorScreenMs = 1000;


// Kilovolts of a pickup code: code 255 is -15 kV, code 0 is +15 kV (the
// +-1.5 V input with a 1:10,000 capacitive pickup). One code is 30/255 kV.
double kilovoltsOfCode(int code);

// Channels per scan: 2 for classic ignition, 3 for DIS. The sync clamp is
// the last channel of the scan.
inline int motorChannels(bool dis) { return dis ? 3 : 2; }
inline int motorSyncPosition(bool dis) { return dis ? 2 : 1; }

// Which cylinders' sparks (positions 1.. in firing order, entry i for
// position i + 1) come on the second DIS pickup: 1 for those. With `disch`
// (DISCH down) the first position is 0; four cylinders pair 1-4 and 2-3 on
// their coils, so 0,1,1,0; other counts alternate.
std::array<uint8_t, kMotorPositions> makeDisFlip(int cylinders, bool dischDown);

// The firing order item to select for `cylinders`: the selected one when
// its text has one character per cylinder and a separator between, else the
// first item that has; -1 when none has.
int consistentFiringOrder(const std::vector<std::string>& items, int selected, int cylinders);

// Everything the loop reads of the page's controls, before every step.
struct MotorSettings {
  bool dis = false;               // Igntype: item 1
  int cylinders = 4;              // MTCount, 1..10
  int32_t screenLengthMs = 10;    // MTScreenLength: display time per cylinder
  uint8_t syncLevel = 253;        // ScrollBar7 / SYNCH_VALE
  uint8_t breakdownLevel = 140;   // ScrollBar8 / BREAKDOWN_VALE
  uint8_t attenuationLevel = 128; // ScrollBar9 / ATTENUATION_VALE
  // MTinv2 down: the sync edge is a code rising through the level (the
  // clamp's voltage falls); up: a code falling through it.
  bool MTinv2 = true;
  // MTInv down: the pickup sees negative sparks (codes rise); up: the
  // sensor is inverted and sparks are codes falling.
  bool MTInv = true;
  bool AUTOINV = false;           // step polarity and level while the sync edge is missing
  bool attenuationByHand = false; // CheckBox6: ScrollBar9 sets the attenuation level
  bool convertDevice = true;      // CheckBox4 not ticked
  bool raster = false;            // RasterButton down: one trace per cylinder
  std::array<uint8_t, kMotorPositions> DisFlip{};
  int replayWaitMs = 0;           // ScrollBar10: replay pause after each pass

  int channels() const { return motorChannels(dis); }
  int count() const { return std::clamp(cylinders, 1, kMotorPositions); }
  int32_t screenMs() const { return std::clamp<int32_t>(screenLengthMs, 1, kMaxMotorScreenMs); }
  uint8_t syncEdges() const { return MTinv2 ? kEdgeVoltageFalls : kEdgeVoltageRises; }
  uint8_t sparkEdges() const { return MTInv ? kEdgeVoltageFalls : kEdgeVoltageRises; }
};

// One position in firing order (1 is the cylinder of the sync clamp).
struct CylinderResult {
  uint32_t SparkPos = 0;      // scan of the spark (0: none this pass)
  uint32_t BurnEnd = 0;       // scan where the burn line ends (0: not found)
  double BurnTimeMs = 0;
  uint8_t PeakCode = 0;       // breakdown as a code (0 = +15 kV)
  uint8_t PeakCodeMin = 255;  // extremes of PeakCode since the start
  uint8_t PeakCodeMax = 0;
  uint8_t BurnCode = 0;       // burn voltage as a code
  uint8_t BurnLevelCode = 0;  // attenuation level drawn over the burn
  bool CylinderMissing = false;
  bool CylinderFound = false;
};

using MotorResults = std::array<CylinderResult, kMotorPositions>;

// The firing-order character of each of `count` cylinders: the text's
// characters at 1, 3, 5, ... ("1-3-4-2"); "Х" where the text is too short.
std::vector<std::string> firingOrderLabels(const std::string& order, int count);

// The three charts of a pass: burn time (ms), burn voltage and breakdown
// (kV) of each cylinder in firing order, labelled with its firing-order
// character. Each chart has its own colour; in the raster every cylinder's
// bars take its trace's colour (`traceColors` by cylinder; empty in the
// parade).
enum MotorChart { kBurnTimeChart = 0, kBurnVoltageChart = 1, kBreakdownChart = 2 };
struct MotorBar {
  std::string label;
  double value = 0;
  TColor color = clWhite;
};
using MotorBars = std::array<std::vector<MotorBar>, 3>;
MotorBars motorBars(const MotorResults& results, int count, const std::string& firingOrder,
                    const std::vector<TColor>& traceColors);

// The measurements of one cycle whose sync edges are at search scans
// cycleStart and cycleEnd of `data` (dataBytes of interleaved scans of the
// settings' channel count). totalRate: samples per second of all channels
// together (400,000 from the instrument). DIS: the pickup channel of every
// flipped period is replaced by the inverted second pickup, in `data`.
// Returns the engine speed in rpm.
struct CycleMeasurement {
  uint32_t CylinderPeriod = 0;  // scans
  double rpm = 0;
  int32_t progress = 0;         // ProgressBar1: whole rpm from the integer quotient
};
CycleMeasurement measureCycle(uint8_t* data, int64_t dataBytes, uint32_t cycleStart, uint32_t cycleEnd,
                              const MotorSettings& settings, int32_t totalRate, MotorResults& results);

// Half the window copied around every spark, in scans.
uint32_t halfWindowScans(int32_t screenMs, int32_t totalRate, int channels);

// The display record's bytes one screen takes: parade C windows of N
// channels, raster one window of C channels. Never more than the record.
int64_t displayScreenBytes(const MotorSettings& settings, int32_t totalRate);

// Fills the display record with the windows around the sparks of every
// cylinder with a spark:
//
//   parade  |cyl 1: 2*HW scans of N channels|cyl 2 ...|   channel 2 of DIS stays 127
//   raster  |scan k: cyl 1, cyl 2, ... cyl C|...           one trace per cylinder
//
// The screen's bytes are set to 127 (0 kV) first; scans outside the data
// stay 127.
void fillDisplayRecord(const uint8_t* data, int64_t dataBytes, const MotorResults& results,
                       const MotorSettings& settings, int32_t totalRate, uint8_t* record, int64_t recordBytes);
// After 20 sync misses the display shows the block just read: the parade
// as it came, the raster its pickup channel as cylinder 1.
void fillDisplayRecordRaw(const uint8_t* data, int64_t dataBytes, const MotorSettings& settings,
                          int32_t totalRate, uint8_t* record, int64_t recordBytes);

enum class MotorPassStatus { Ok, SyncMissed, NoCycleEnd, ShortCycle };
const char* motorPassStatusName(MotorPassStatus status);

// What one pass found (the display, the headless command and the tests).
struct MotorPass {
  int64_t number = 0;  // 1, 2, ...
  MotorPassStatus status = MotorPassStatus::Ok;
  int misses = 0;      // sync misses in a row
  bool noSync = false; // more than 20 misses: the display shows the raw block
  bool measured = false;
  double rpm = 0;
  int32_t progress = 0;
  uint32_t cycleStart = 0, cycleEnd = 0;  // search scans of the buffer
  uint32_t cylinderPeriod = 0;
  uint32_t halfWindow = 0;
  // Scans the source had delivered before the buffer's scan 1 (to find the
  // cycle in a replayed recording: its frame is this + cycleStart - 1).
  int64_t bufferStartScan = 0;
  int cylinders = 0;
  MotorResults results{};
};

// The view as far as the loop needs it.
class MotorDisplay {
 public:
  virtual ~MotorDisplay() = default;
  // The top of every pass: the display's channels, layout and screen for
  // these settings.
  virtual void SetupMotorDisplay(const MotorSettings& settings, int32_t totalRate) = 0;
  // A measured pass, or the raw block after 20 misses, is in `record`.
  virtual void showMotorPass(const MotorPass& pass, const uint8_t* record, int64_t screenBytes) = 0;
};

struct MotorStart {
  TAT89DriverLoader* source = nullptr;
  bool replay = true;
  int channelOffset = 0;                 // instrument only
  const ScanTable* scanTable = nullptr;  // instrument only
  int32_t totalRate = kMotorDeviceRate;  // replay: the recording's rate times its channels
};

class MotorTester {
 public:
  // liveBuffer: kLiveBufferBytes owned by the caller (cycle and display record).
  MotorTester(MotorDisplay& display, uint8_t* liveBuffer, int64_t liveBytes);

  MotorSettings settings;

  // Arms the loop; the breakdown extremes restart.
  void start(const MotorStart& start);
  void stop() { running_ = false; }
  bool Running() const { return running_; }
  // One read and what follows from it; the milliseconds to wait before the
  // next step, or -1 when the loop has stopped (a read of -1).
  int step();

  // --- State, for the page and the tests ---
  const MotorResults& results() const { return results_; }
  uint32_t CycleStart() const { return cycleStart_; }
  uint32_t CycleEnd() const { return cycleEnd_; }
  bool NoSync() const { return noSync_; }
  int MissCount() const { return misses_; }
  int64_t passes() const { return passes_; }
  int64_t WritePos() const { return writePos_; }
  const uint8_t* Cycle() const { return data_; }
  uint8_t* DisplayRecord() const { return record_; }
  int32_t totalRate() const { return totalRate_; }

  // --- Events ---
  std::function<void(const MotorPass& pass)> onPass;  // every pass, whatever its end
  std::function<void(uint32_t frames)> onReplayPosition;  // ScrollBar11
  // AUTOINV stepped the sync polarity and level (the page shows them).
  std::function<void(bool MTinv2, uint8_t syncLevel)> onAutoInvert;

 private:
  enum class Phase { Sync, CycleEnd };

  int readBlock(int64_t at);
  int beginPass();
  int continueCycle();
  int syncSearch();
  int syncMissed();
  int cycleEndStep();
  bool searchCycleEnd();
  int finishPass(MotorPassStatus status);
  int measure();
  MotorPass report(MotorPassStatus status) const;

  MotorDisplay& display_;
  uint8_t* buffer_;
  uint8_t* data_ = nullptr;    // scan 1 of the cycle
  uint8_t* record_ = nullptr;  // DisplayRecord
  bool running_ = false;

  // Set at the start.
  TAT89DriverLoader* source_ = nullptr;
  const ScanTable* scanTable_ = nullptr;
  bool replay_ = true;
  int offset_ = 0;  // O
  int32_t totalRate_ = kMotorDeviceRate;

  // The pass.
  Phase phase_ = Phase::Sync;
  int n_ = 2;                  // channels per scan of this pass
  int64_t writePos_ = 0;       // bytes of scans in the buffer
  uint32_t cycleStart_ = 0, cycleEnd_ = 0;
  uint32_t searched_ = 0;      // the cycle-end search has examined scans up to this one
  bool haveCycleEnd_ = false;  // the last pass ended at a cycle end (replay continues there)
  bool carried_ = false;       // the last scan of a missed block opens the buffer
  int misses_ = 0;
  bool noSync_ = false;
  int64_t passes_ = 0;
  int64_t bytesRead_ = 0;        // scan bytes the source delivered since the start
  int64_t bufferStartByte_ = 0;  // of them, before the buffer's scan 1
  CycleMeasurement cycle_;
  MotorResults results_{};
};
