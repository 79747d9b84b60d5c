/*
 * Stands in for the instrument with a fixed table of four ranges and a worker thread that produces
 * scans in real time. connect publishes the range table and an identity conversion into the
 * globals. Each scan turns the input voltages into codes through a seeded per-range, per-line
 * front-end error. The voltages come either from the calibrator's atomic values or from a
 * synthesised scenario. Settings are copied into a StreamSetup, and any change restarts the
 * worker, so the thread never reads members that the GUI side is changing. The worker appends to a
 * queue under mutex_, and Read takes whole scans from it, prefixed by the last sample before them,
 * as the real blocks are.
 */
#include "acquisition/siminstrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "acquisition/samplesource.h"
#include "sim/random.h"
#include "sim/scenarios.h"

namespace {

using Clock = std::chrono::steady_clock;

// The worker wakes this often and makes the scans that fell due meanwhile.
constexpr auto kGranule = std::chrono::milliseconds(5);
// A Read that finds nothing waits this long for the next scans (a little
// more than a granule), so that a read right after a start gets data.
constexpr auto kReadWait = std::chrono::milliseconds(25);
// A worker that fell further behind than this skips ahead instead of
// catching up: the time lost is lost, as on a busy bus.
constexpr double kMostSecondsPerChunk = 0.2;
// The queue holds at most a second of samples (at least two blocks); older
// scans are dropped when nobody reads.
constexpr int64_t kLeastQueueBytes = 2 * int64_t(kDeviceBlockSize);
// Frames the synthesiser renders at a time.
constexpr size_t kFeedFrames = 4096;
// A scenario run is at least this many frames long, so that the slowest
// rates still get a run.
constexpr double kLeastRunFrames = 16;

// These numbers are reported in the range table as they stand.
constexpr uint16_t kInstrumentVersion = 102;
constexpr uint16_t kInstrumentBuild = 7;

}  // namespace

uint8_t frontEndCode(int32_t bottom, int32_t top, const FrontEndError& error, double volts) {
  const double span = double(top) - double(bottom);
  if (span == 0) return 0;
  // u is the voltage's position across the range, from 0 at the bottom to 1 at the top. The bow
  // term 4u(1 - u) is 0 at both ends and 1 at mid-range. At 7.5 V in 0..15 V with gain 1.01 and no
  // offset or bow, u is 0.5, out is 0.505 and the seen voltage is 7.575 V.
  const double u = (volts * 100.0 - bottom) / span;
  const double out = error.gain * u + error.offset + error.bow * 4.0 * u * (1.0 - u);
  // Exactly the nominal code when the front end is perfect.
  const double seenVolts = out == u ? volts : (bottom + out * span) / 100.0;
  // codeOfVoltage does not clamp, so a voltage outside the range is pinned to code 0 or 255 here.
  return uint8_t(std::clamp(codeOfVoltage(bottom, top, seenVolts), 0, 255));
}

FrontEndErrors defaultFrontEndErrors(uint64_t seed) {
  // The same seed gives the same errors on every run. Gain varies by up to 2 %, and offset and bow
  // are fractions of the span, in units of one code (1/255).
  sim::Rng rng(seed, "front end");
  FrontEndErrors errors;
  for (auto& range : errors)
    for (FrontEndError& e : range) {
      e.gain = 1.0 + rng.uniform(-0.02, 0.02);
      e.offset = rng.uniform(-3.0, 3.0) / 255.0;
      e.bow = rng.uniform(-0.8, 0.8) / 255.0;
    }
  return errors;
}

RangeDescriptors simulatedRangeTable() {
  RangeDescriptors t;
  t.version = kInstrumentVersion;
  t.build = kInstrumentBuild;
  struct Range {
    int32_t bottom, top;
    int firstLine, lastLine;
  };
  // The third range is available only on inputs 1..4. The table's other seven slots stay zero and
  // count 4 excludes them.
  static constexpr Range kRanges[] = {{0, 1500, 1, 8}, {0, 15000, 1, 8}, {-150, 150, 1, 4}, {-1500, 1500, 1, 8}};
  t.count = uint8_t(std::size(kRanges));
  for (size_t i = 0; i < std::size(kRanges); ++i) {
    t.bottoms[i] = kRanges[i].bottom;
    t.tops[i] = kRanges[i].top;
    for (int line = kRanges[i].firstLine; line <= kRanges[i].lastLine; ++line) t.availability[i][size_t(line - 1)] = 1;
  }
  return t;
}

void fillNominalConversion(const RangeDescriptors& table, CodeTableArray& codes, VoltageTableArray& volts) {
  // Both tables are zeroed first, so ranges left from an earlier table read as zero.
  codes = CodeTableArray{};
  volts = VoltageTableArray{};
  for (int range = 0; range < std::min<int>(table.count, kMaxRanges); ++range)
    for (int line = 0; line < kInputLines; ++line)
      for (int raw = 0; raw < 256; ++raw) {
        // Raw codes map to themselves, and the reference voltage is the nominal voltage of the
        // code.
        codes[size_t(range)][size_t(line)][size_t(raw)] = uint8_t(raw);
        volts[size_t(range)][size_t(line)][size_t(raw)] = float(voltageOfCode(table.Bottom(range), table.Top(range), raw));
      }
}

int rangeForSignal(const RangeDescriptors& table, int line, int32_t bottom, int32_t top) {
  int best = -1, widest = -1;
  auto span = [&](int range) { return int64_t(table.Top(range)) - table.Bottom(range); };
  for (int range = 0; range < std::min<int>(table.count, kMaxRanges); ++range) {
    if (!table.available(range, line)) continue;
    if (table.Bottom(range) == bottom && table.Top(range) == top) return range;
    if (widest < 0 || span(range) > span(widest)) widest = range;
    const bool holds = table.Bottom(range) <= bottom && table.Top(range) >= top;
    if (holds && (best < 0 || span(range) < span(best))) best = range;
  }
  return best >= 0 ? best : widest;
}

std::vector<ScenarioLine> scenarioLines(const std::string& scenario, const RangeDescriptors& table) {
  std::vector<ScenarioLine> lines;
  std::unique_ptr<sim::Synthesis> synthesis;
  try {
    synthesis = sim::synthesise(scenario, {0.01, 1});
  } catch (const std::exception&) {
    // A scenario that cannot be synthesised gives no lines.
    return lines;
  }
  for (const sim::ChannelSpec& spec : synthesis->channels()) {
    if (spec.id < 1 || spec.id > kInputLines) continue;
    const int range = rangeForSignal(table, spec.id, spec.range.bottomHundredths, spec.range.topHundredths);
    // A channel with no usable range is offered with range 0.
    lines.push_back({int(spec.id), spec.name, spec.typeCode, std::max(range, 0), spec.comment, spec.signal == "sync"});
  }
  return lines;
}

// --- What the inputs see ---

// The voltages at the inputs, scan by scan, on the worker thread: the
// calibrator's, or a scenario synthesised at the instrument's scan rate
// (run after run, each with new numbers).
class SimulatedInstrument::inputFeed {
 public:
  inputFeed(std::string scenario, uint64_t seed, double scanRate,
            const std::array<std::atomic<double>, kInputLines>& calibrator)
      : scenario_(std::move(scenario)), seed_(seed), scanRate_(std::max(scanRate, 1.0)), calibrator_(calibrator) {}

  void next(std::array<double, kInputLines>& volts) {
    if (scenario_.empty()) {
      // Each calibrator value is independent, so relaxed loads suffice while the GUI thread stores
      // new ones.
      for (size_t i = 0; i < volts.size(); ++i) volts[i] = calibrator_[i].load(std::memory_order_relaxed);
      return;
    }
    volts.fill(0);  // an input nothing is connected to
    // If no run can be rendered, every input reads 0 V for this scan.
    if (at_ >= frames_ && !refill()) return;
    // Frames are interleaved, one value per synthesised channel, so frame k starts at k times the
    // channel count.
    const double* frame = rendered_.data() + at_ * lines_.size();
    for (size_t c = 0; c < lines_.size(); ++c)
      if (lines_[c] >= 0) volts[size_t(lines_[c])] = frame[c];
    ++at_;
  }

 private:
  bool refill() {
    // The second attempt covers a run that has just ended: its empty render drops it and a fresh
    // run is started.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!synthesis_ && !startRun()) return false;
      frames_ = synthesis_->renderVolts(rendered_.data(), kFeedFrames);
      at_ = 0;
      if (frames_ > 0) return true;
      synthesis_.reset();  // the run is over: the next one
    }
    return false;
  }

  bool startRun() {
    sim::SynthOptions options;
    // Each run takes the next seed, so consecutive runs differ.
    options.seed = seed_++;
    options.frameRate = scanRate_;
    const auto& list = sim::scenarioList();
    const auto info = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.name == scenario_; });
    if (info == list.end()) return false;
    // A scenario shorter than 16 frames at this rate is lengthened to 16 frames, capped at an
    // hour. At 1 scan per second, a 10-second scenario runs for 16 seconds.
    if (info->defaultSeconds * scanRate_ < kLeastRunFrames) options.seconds = std::min(3600.0, kLeastRunFrames / scanRate_);
    try {
      synthesis_ = sim::synthesise(scenario_, options);
    } catch (const std::exception&) {
      return false;
    }
    lines_.clear();
    for (const sim::ChannelSpec& spec : synthesis_->channels())
      lines_.push_back(spec.id >= 1 && spec.id <= kInputLines ? int(spec.id) - 1 : -1);
    rendered_.assign(kFeedFrames * lines_.size(), 0.0);
    return true;
  }

  std::string scenario_;
  uint64_t seed_;
  double scanRate_;
  const std::array<std::atomic<double>, kInputLines>& calibrator_;
  std::unique_ptr<sim::Synthesis> synthesis_;
  std::vector<int> lines_;  // input index of each synthesised channel
  std::vector<double> rendered_;
  size_t frames_ = 0, at_ = 0;
};

// --- The instrument ---

SimulatedInstrument::SimulatedInstrument(std::string scenario, uint64_t seed)
    : scenario_(std::move(scenario)), seed_(seed), table_(simulatedRangeTable()), errors_(defaultFrontEndErrors(seed)) {
  for (auto& v : calibratorVolts_) v.store(0);
}

SimulatedInstrument::~SimulatedInstrument() { stopStreaming(); }

bool SimulatedInstrument::connect() {
  connected_ = true;
  // Connecting publishes this instrument's ranges and a nominal conversion for the channel table
  // and the live modes.
  RangeTable = table_;
  fillNominalConversion(table_, CodeTable, VoltageTable);
  return true;
}

void SimulatedInstrument::CloseDevice() {
  stopStreaming();
  // The globals are emptied only if this instrument filled them.
  if (connected_) clearRangeTables();
  connected_ = false;
}

int SimulatedInstrument::SetBlockSize(int size) {
  if (!connected_) return -1;
  // While unanswered_ is positive, each call answers 0 and counts down. After that, the call
  // answers the size asked for, at least 1, and a disconnected instrument answers -1.
  if (unanswered_ > 0) {
    --unanswered_;
    return 0;
  }
  return std::max(size, 1);
}

void SimulatedInstrument::SetMode(uint16_t mode) {
  if (!connected_) return;
  // Words other than stop and a start with a non-empty mask are ignored.
  if (mode == kModeStop) {
    stopStreaming();
  } else if ((mode & 0xFF) == 1 && (mode >> 8) != 0) {
    // A start, with the inputs in the high byte (0xFF01: all of them).
    startStreaming(uint8_t(mode >> 8));
  }
}

void SimulatedInstrument::Halt() { stopStreaming(); }

void SimulatedInstrument::setInputRanges(const std::array<int, kInputLines>& ranges) {
  // An unchanged set leaves a running stream alone, because a restart throws away the queued
  // scans.
  if (ranges == ranges_) return;
  ranges_ = ranges;
  restartIfStreaming();
}

void SimulatedInstrument::setRateDivisor(int32_t divisor) {
  // A divisor below 1 is treated as 1.
  divisor = std::max<int32_t>(divisor, 1);
  if (divisor == divisor_) return;
  divisor_ = divisor;
  restartIfStreaming();
}

int32_t SimulatedInstrument::currentRate() const { return connected_ ? totalRate(divisor_) : 0; }

void SimulatedInstrument::setScenario(const std::string& scenario) {
  if (scenario == scenario_) return;
  scenario_ = scenario;
  restartIfStreaming();
}

void SimulatedInstrument::setCalibratorVolts(double volts) {
  // The worker reads these atomics while it runs, so a new calibrator voltage takes effect without
  // a restart.
  for (auto& v : calibratorVolts_) v.store(volts);
}

void SimulatedInstrument::setCalibratorVolts(int line, double volts) {
  if (line >= 1 && line <= kInputLines) calibratorVolts_[size_t(line - 1)].store(volts);
}

double SimulatedInstrument::calibratorVolts(int line) const {
  return line >= 1 && line <= kInputLines ? calibratorVolts_[size_t(line - 1)].load() : 0;
}

void SimulatedInstrument::setFrontEndError(int range, int line, const FrontEndError& error) {
  if (range < 0 || range >= kMaxRanges || line < 1 || line > kInputLines) return;
  errors_[size_t(range)][size_t(line - 1)] = error;
  restartIfStreaming();
}

const FrontEndError& SimulatedInstrument::error(int range, int line) const {
  // A default-constructed error is returned for an index outside the table.
  static const FrontEndError kPerfect;
  if (range < 0 || range >= kMaxRanges || line < 1 || line > kInputLines) return kPerfect;
  return errors_[size_t(range)][size_t(line - 1)];
}

int64_t SimulatedInstrument::droppedScans() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// --- Streaming ---

void SimulatedInstrument::restartIfStreaming() {
  // The restart reuses the last start's mask, with the settings as they now stand.
  if (streaming()) startStreaming(mask_);
}

void SimulatedInstrument::startStreaming(uint8_t mask) {
  // The old worker is joined first, so at most one worker runs. A mask with no bits therefore
  // leaves the instrument stopped.
  stopStreaming();
  StreamSetup setup;
  for (int line = 0; line < kInputLines; ++line)
    if (mask & (1u << line)) setup.lines.push_back(line);
  if (setup.lines.empty()) return;
  mask_ = mask;
  setup.ranges = ranges_;
  setup.table = table_;
  setup.errors = errors_;
  setup.divisor = divisor_;
  setup.scenario = scenario_;
  // Each start gets its own seed, so a restart does not replay the same scenario numbers.
  setup.seed = seed_ + 1000 * runs_++;
  {
    std::lock_guard lock(mutex_);
    // The queue and scan size are reset under the lock before the thread starts, so a Read can
    // never see the previous run's bytes.
    stop_ = false;
    queue_.clear();
    scanBytes_ = int(setup.lines.size());
    leading_ = 0;
  }
  worker_ = std::thread(&SimulatedInstrument::stream, this, std::move(setup));
}

void SimulatedInstrument::stopStreaming() {
  {
    std::lock_guard lock(mutex_);
    // stop_ is set under the lock and then notified, so the worker's wait_for cannot miss it. It
    // stays true until the next start, which also makes a late append a no-op.
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  queue_.clear();
  // A zero scan size makes Read answer 0 until the next start.
  scanBytes_ = 0;
}

void SimulatedInstrument::stream(StreamSetup setup) {
  try {
    // A failing synthesis ends the worker quietly. Read then waits its 25 ms and answers 0.
    produce(setup);
  } catch (const std::exception&) {
    // Nothing more arrives; Read answers 0 until the next start.
  }
}

void SimulatedInstrument::produce(const StreamSetup& setup) {
  const int n = int(setup.lines.size());
  // With divisor 8 and 3 inputs, this is 400000 / 8 / 3, about 16667 scans per second. The
  // capacity is then 50000 bytes, one second of data.
  const double scanRate = 400000.0 / setup.divisor / n;
  const int64_t capacity = std::max<int64_t>(kLeastQueueBytes, totalRate(setup.divisor));
  inputFeed feed(setup.scenario, setup.seed, scanRate, calibratorVolts_);
  std::array<double, kInputLines> volts{};
  auto scanInto = [&](uint8_t* out) {
    feed.next(volts);
    for (int i = 0; i < n; ++i) {
      const int line = setup.lines[size_t(i)];
      const int range = std::clamp(setup.ranges[size_t(line)], 0, kMaxRanges - 1);
      out[i] = frontEndCode(setup.table.Bottom(range), setup.table.Top(range),
                            setup.errors[size_t(range)][size_t(line)], volts[size_t(line)]);
    }
  };
  // The scan before the first: its last sample leads the first block.
  std::vector<uint8_t> scans(static_cast<size_t>(n));
  // This extra scan supplies the leading byte that Read puts before the first block.
  scanInto(scans.data());
  {
    std::lock_guard lock(mutex_);
    leading_ = scans.back();
  }
  const auto begin = Clock::now();
  // The cap is 0.2 seconds of scans: 3333 at the rate above.
  const int64_t mostPerChunk = std::max<int64_t>(1, int64_t(scanRate * kMostSecondsPerChunk));
  int64_t made = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Waking every 5 ms keeps the chunks small. The wait also returns at once when a stop is
      // requested.
      if (wake_.wait_for(lock, kGranule, [this] { return stop_; })) return;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    // The due count comes from elapsed time, not from counting wake-ups, so late wake-ups do not
    // slow the rate.
    const int64_t due = int64_t(std::floor(elapsed * scanRate));
    if (due - made > mostPerChunk) made = due - mostPerChunk;
    const int64_t count = due - made;
    if (count <= 0) continue;
    // The scan buffer is reused and resized to this chunk.
    scans.resize(size_t(count * n));
    for (int64_t s = 0; s < count; ++s) scanInto(scans.data() + s * n);
    made = due;
    append(scans, n, capacity);
  }
}

void SimulatedInstrument::append(const std::vector<uint8_t>& scans, int scanBytes, int64_t capacity) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    queue_.insert(queue_.end(), scans.begin(), scans.end());
    const int64_t excess = int64_t(queue_.size()) - capacity;
    if (excess > 0) {
      // Whole scans go, oldest first; the next block still starts with the
      // last sample before it.
      const int64_t drop = (excess + scanBytes - 1) / scanBytes * scanBytes;
      // The last dropped byte is the last input's sample of the scan before the new head, and it
      // becomes the next block's leading byte.
      leading_ = queue_[size_t(drop - 1)];
      queue_.erase(queue_.begin(), queue_.begin() + drop);
      dropped_ += drop / scanBytes;
    }
  }
  // The notify comes after the lock is released, so a waiting Read can take the lock straight
  // away.
  wake_.notify_all();
}

int SimulatedInstrument::Read(uint8_t* destination, int count, uint8_t /*scanSize*/, int /*reserved*/) {
  if (!connected_) return -1;
  std::unique_lock lock(mutex_);
  if (scanBytes_ == 0) return 0;  // not started
  // An empty queue is waited on for up to 25 ms. The wait also ends on a stop.
  if (queue_.empty()) wake_.wait_for(lock, kReadWait, [this] { return !queue_.empty() || stop_; });
  // One byte of count is kept for the leading sample. For count 32768 with 3 inputs, this gives
  // 10922 scans: 32766 bytes plus 1, returning 32767.
  const int64_t scans = std::min<int64_t>(int64_t(queue_.size()) / scanBytes_, (int64_t(count) - 1) / scanBytes_);
  if (scans <= 0) return 0;
  const size_t bytes = size_t(scans * scanBytes_);
  destination[0] = leading_;
  std::copy_n(queue_.begin(), bytes, destination + 1);
  queue_.erase(queue_.begin(), queue_.begin() + int64_t(bytes));
  // destination[bytes] is the last copied byte, the last input's sample, which leads the next
  // block.
  leading_ = destination[bytes];
  return int(1 + bytes);
}
