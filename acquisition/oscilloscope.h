// The oscilloscope's loop without a window: reads blocks from the sample
// source into the live buffer, waits for an edge on the sync channel, and
// hands the view a screen whenever one has arrived after the trigger; long
// time bases roll as a continuous strip instead.
//
// The loop is a state machine: step() does one read (or one piece of a
// rolling strip) with its trigger search and screen decision and returns
// how long to wait before the next step. The page drives it from a timer,
// the headless command and the tests call it in a plain loop, so nothing
// here ever waits or processes window messages.
//
// Live buffer (the oscilloscope uses its first half):
//
//   0        O                                    WritePos
//   |lead|scan 1|scan 2| ... |scan P|             |
//        '-- ScreenStart + O: the screen's first frame
//
// Instrument blocks begin with O leading bytes that repeat the end of the
// previous block, so the next block is written O bytes before the end of
// the data and the scans keep their grid.
//
// A triggered screen puts the crossing of the level at a set column: the
// middle of the plot when centring, else just right of the time axis. The
// screen opens enough whole frames before the crossing that its first
// frame lies at or left of the plot's edge, and holds frames up to the
// first one at or past the right edge, so the trace spans the whole plot:
//
//   history kept         screen                                  need
//   |----- H scans -----|'-- lead frames --'x  (crossing at the target) ... |
//
// The loop keeps H scans of history between reads and only accepts an edge
// with a full history before it, so no screen is drawn half empty.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/samplesource.h"
#include "view/crossing.h"
#include "view/drawpass.h"

class OscModel;

constexpr int64_t kLiveBufferBytes = 8200000;
// The oscilloscope's half; the motor tester's display record is the other.
constexpr int64_t kOscBufferBytes = 4100000;
// The largest channel offset the loop accepts (bytes before a block's
// first whole scan).
constexpr int kMaxChannelOffset = 64;

// The edge flags of the trigger and the motor tester's searches: a voltage
// rising through the level (UPRise) or falling through it (DownRise). Bit 0
// is always set and changes nothing.
constexpr uint8_t kEdgeVoltageRises = kCrossRecordFrame | kCrossVoltageRises;  // 5
constexpr uint8_t kEdgeVoltageFalls = kCrossRecordFrame | kCrossVoltageFalls;  // 9

// The first scan s in start+1..end (swapped when start > end; scans counted
// from 1) whose sample crosses level: it differs from the previous one and
// either (bit 2) previous >= level > current or (bit 3) previous <= level <
// current. The sample of scan s is buffer[(s - 1) * channelCount +
// channel]; scans that would lie beyond length are not examined.
bool FindTrigger(const uint8_t* buffer, int64_t length, uint32_t start, uint32_t end, uint8_t level,
                 uint8_t channel, uint8_t edges, int channelCount, uint32_t& result);
// The motor tester's form: its own channel count, and the last scan it
// examines is end - 1.
bool FindTriggerWithStride(const uint8_t* buffer, int64_t length, uint32_t start, uint32_t end, uint8_t level,
                           uint8_t channel, uint8_t edges, int stride, uint32_t& result);
// Where between two samples the level is crossed, 0..1 of a scan after the
// first, for placing the edge between pixel columns.
double crossingFraction(uint8_t previous, uint8_t current, uint8_t level);

// Bytes of one screen of N channels: replayed at `freq` frames per second
// per channel (rounded, ties to even), or from the instrument at 400,000
// samples per second in all divided by the rate divisor (whole scans).
int64_t screenBytesReplay(int channelCount, int32_t screenMs, int32_t freq);
int64_t screenBytesDevice(int channelCount, int32_t screenMs, int32_t rateDivisor);
// Bytes between two roll redraws: about five pixels of the view.
int64_t redrawStepFor(int64_t screenBytes, int32_t viewWidth);
// The largest screen the buffer holds: a triggered screen needs room for
// half a screen of history and two blocks around it, a rolling strip for
// itself and the block being read.
int64_t screenCapacity(bool roll);
// The grid interval a screen length calls for: a fifth of it, "0.0" when
// that has a fraction, else a whole number.
std::string gridIntervalText(int32_t screenMs);
// A trigger level in volts as a code: clamped into the channel's bounds
// (hundredths), then converted by bounds (replay) or by the line's range
// (instrument). A clamped level is not what the user typed: `clamped` says
// so, `volts` is the level used and low..high the range.
struct TriggerLevelCode {
  int code = 0;
  bool clamped = false;
  double volts = 0;
  double low = 0, high = 0;
};
TriggerLevelCode triggerLevelForReplay(int32_t minValue, int32_t maxValue, double volts);
TriggerLevelCode triggerLevelForDevice(int line, double volts, const RangeOfLine& rangeOfLine,
                                       const RangeDescriptors& table = RangeTable);
// The status text for a level outside its channel's range.
std::string levelOutOfRangeText(double typed, const TriggerLevelCode& level);

// The view as far as the loop needs it. The page and the headless command
// hand in the oscilloscope's waveform view; the tests a plain recorder.
class OscDisplay {
 public:
  virtual ~OscDisplay() = default;
  virtual OscModel& Model() = 0;
  // Reads a recording's header into the view (its channels, no samples).
  // Throws what reading the recording throws.
  virtual void loadRecordingHeader(const std::string& path) = 0;
  virtual int32_t viewWidth() const = 0;
  virtual int32_t plotWidth() const = 0;
  virtual void setScreenLengthMS(int32_t milliseconds) = 0;
  // Draws `frames` frames from `first`, every frame moved right by
  // `shiftFrames` frames (a fraction included; negative moves left).
  virtual void showScreen(const uint8_t* first, int64_t frames, double shiftFrames) = 0;
  // The rolling strip: a ring of ringBytes at `ring`; the newest byte ends
  // at `end` (where the next goes); `start` is the oldest once `wrapped`.
  virtual void setRoll(bool on) = 0;
  virtual void resetRoll() = 0;
  virtual void showRoll(const uint8_t* ring, int64_t ringBytes, int64_t end, int64_t start, bool wrapped) = 0;
  virtual void autoSize() = 0;
};

// The page's controls as the loop reads them before every step.
struct OscSettings {
  bool triggered = false;  // TriggerArmed and SynxBtn down
  bool centre = false;     // CentreSinx
  bool align = false;      // drCenter
  bool overlay = false;    // allcenter
  uint8_t edges = kEdgeVoltageRises;
  int syncIndex = 0;       // k: position of the sync channel in the view
  uint8_t level = 128;     // L, a sample code
  int extraDelay = 0;      // ms, replay pacing (OSCPlus / OSCMinus)
  int delayMs = 0;         // ms, USBDelayEdit
};

// What a drawn screen was made of (the headless command prints it).
struct OscScreen {
  int64_t number = 0;       // 1, 2, ...
  int64_t triggerScan = 0;  // scan of the crossing in the buffer, from 1; 0 = free-running or rolling
  int64_t screenStart = 0;  // buffer byte where the screen begins (before the offset); ring byte of the oldest sample when rolling
  int64_t shift = 0;        // samples (per channel) of the plot's left left empty for want of history: 0 when full
  bool roll = false;
  bool triggered = false;   // the screen starts at a crossing of the level
};

struct OscStart {
  TAT89DriverLoader* source = nullptr;
  bool replay = true;
  int channelOffset = 0;               // O
  int32_t rateDivisor = 1;             // instrument only
  const ScanTable* scanTable = nullptr;  // instrument only
};

class Oscilloscope {
 public:
  // liveBuffer: at least kOscBufferBytes bytes, owned by the caller.
  Oscilloscope(OscDisplay& display, uint8_t* liveBuffer, int64_t liveBytes);

  OscSettings settings;

  // Clears the first half of the buffer and arms the loop. The view must
  // hold the live channels and their rate already.
  void start(const OscStart& start);
  void stop() { running_ = false; }
  bool Running() const { return running_; }
  // One read and what follows from it; the milliseconds to wait before the
  // next step, or -1 when the loop has stopped (a read of -1).
  int step();
  // Screen bytes, roll mode and redraw step from the view's channels and
  // time base; shortens a screen the buffer cannot hold.
  void SizeScreen();

  // --- State, for the page and the tests ---
  int64_t ScreenSamples() const { return screen_; }
  // Bytes of history kept before a trigger: half a screen when centring.
  int64_t CentreOffset() const { return centre_; }
  bool rollMode() const { return roll_; }
  int64_t RedrawStep() const { return redrawStep_; }
  int BlockBytes() const { return block_; }
  int channelOffsetBytes() const { return offset_; }
  uint32_t TriggerPos() const { return triggerPos_; }
  int MissCount() const { return missCount_; }
  int64_t WritePos() const { return writePos_; }
  int64_t ScreenStart() const { return screenStart_; }
  int64_t screensDrawn() const { return screens_; }
  // The first frame of a screen that begins at buffer byte `position` (the
  // channel offset skipped).
  uint8_t* SetDisplayStart(int64_t position);

  // --- Events ---
  std::function<void(bool visible)> onNoTrigger;          // Label46
  std::function<void(uint32_t frames)> onReplayPosition;  // ScrollBar13
  std::function<void(const OscScreen& screen)> onScreen;
  std::function<void(const std::string& text)> onStatus;  // status bar panel 2

 private:
  enum class Phase { Pass, Fill, AlignFirst, AlignSecond, AlignTail };

  int channels() const;
  int readBlock(int64_t at, uint8_t scanSize);
  int passStep();
  int triggered(uint32_t scan, int64_t dataEnd);
  int missed(int64_t dataEnd);
  void countMiss();
  void keepHistory(int64_t dataEnd);
  int fillStep();
  void drawScreen();
  // The screen's columns as the view's pass maps them (phase 0).
  PassGeometry screenGeometry() const;
  // Where a triggered screen's crossing goes, in frames from its first
  // frame: half the screen when centring, else one frame (at least the
  // axis line's clearance).
  long double edgeTarget(bool centred) const;
  // Whole frames a triggered screen opens before the crossing's previous
  // sample: its first frame then lies at or left of the plot's edge.
  int64_t leadFrames(bool centred) const;
  // Frames a screen moved right by `shiftFrames` needs to reach the plot's
  // right edge.
  int64_t framesToRightEdge(double shiftFrames) const;
  // Sets the shift and the bytes a screen needs for a crossing `crossing`
  // frames after its first frame.
  void placeEdge(bool centred, long double crossing);
  void showNoTrigger(bool visible);
  void emitScreen(int64_t triggerScan, int64_t screenStart, bool roll, bool triggered);
  // Rolling strip.
  void enterRoll();
  int rollStep();
  int revealPiece();
  // Per-channel alignment (drCenter): each pass finds the sync edge, the
  // next one at least a screen later, and every channel's own edge between.
  void beginAlign();
  void leaveAlign();
  int AlignChannels();
  int alignSecondSearch();
  int alignCompose();

  OscDisplay& display_;
  uint8_t* buffer_;
  int64_t capacity_;

  // Set at the start.
  TAT89DriverLoader* source_ = nullptr;
  const ScanTable* scanTable_ = nullptr;
  bool replay_ = true;
  int offset_ = 0;  // O
  int32_t rateDivisor_ = 1;
  int block_ = kDeviceBlockSize;  // B
  bool running_ = false;

  // The screen.
  int64_t screen_ = 0;   // S
  int64_t history_ = 0;  // H: scans kept before a trigger
  int64_t need_ = 0;     // bytes the screen being filled needs
  bool roll_ = false;
  int64_t redrawStep_ = 0;

  // The pass.
  Phase phase_ = Phase::Pass;
  int64_t centre_ = 0;  // C
  int64_t writePos_ = 0;
  int64_t screenStart_ = 0;
  uint32_t triggerPos_ = 0;
  int missCount_ = 0;
  bool skipRead_ = false;
  bool noTriggerShown_ = false;
  // A triggered screen: frames it is moved right by, and how much of the
  // plot's left stays empty (frames) for want of history.
  bool triggeredScreen_ = false;
  double shiftFrames_ = 0;
  int64_t emptyFrames_ = 0;
  int64_t screens_ = 0;

  // The rolling strip: a ring of whole scans at the buffer's start, the
  // block being revealed staged right after it.
  bool rollActive_ = false;
  int64_t ringBytes_ = 0;
  int64_t ringPos_ = 0;
  int64_t ringFilled_ = 0;
  int64_t sinceRedraw_ = 0;
  int64_t pendingAt_ = 0;
  int64_t pendingBytes_ = 0;
  int64_t pieceBytes_ = 0;
  int pieceWait_ = 0;

  // Alignment.
  int alignMisses_ = 0;
  uint32_t alignFirst_ = 0;   // t1
  uint32_t alignSecond_ = 0;  // t2
  uint32_t alignFrom_ = 0;
  int64_t alignNeed_ = 0;     // scans the composed screen needs
  int64_t alignFrames_ = 0;   // frames of the composed screen
  std::vector<uint32_t> alignStarts_;
  std::vector<uint8_t> aligned_;
};
