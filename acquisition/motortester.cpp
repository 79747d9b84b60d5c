#include "acquisition/motortester.h"

#include <cstring>

#include "acquisition/oscilloscope.h"
#include "recording/rounding.h"

namespace {

// A pass after this many sync misses in a row shows the raw block.
constexpr int kMissesBeforeNoSync = 20;
// Wait after a sync miss before the next read.
constexpr int kSyncMissWaitMs = 30;
// Wait after a read that delivered nothing, so an empty source does not spin.
constexpr int kEmptyReadWaitMs = 10;
// The next cycle end lies at least this many scans after the cycle start
// (the clamp rings after its edge).
constexpr uint32_t kCycleEndGap = 601;
// The next spark lies 800 scans to one and a half periods after the last
// one found: the burn and the ringing of a spark never reach the next. A
// period shorter than 1600 scans (eight cylinders near 6,000 rpm) starts
// the search half a period on instead, where the next spark cannot be.
constexpr uint32_t kSparkDeadScans = 800;
// Burn end: the pickup's code crosses mid-scale within 1200 scans of the
// spark, searched from 4 scans after it; a burn longer than 2 ms is checked
// again at a level 10 codes into the burn's side, where a slow ringing
// cannot reach.
constexpr uint32_t kBurnSearchFrom = 4;
constexpr uint32_t kBurnSearchTo = 1200;
constexpr uint8_t kBurnEndLevel = 128;
constexpr double kLongBurnMs = 2.0;
constexpr uint8_t kBurnRetryMargin = 10;
// The breakdown peak lies strictly within this many scans of the crossing.
constexpr int64_t kPeakReach = 50;
// Attenuation level: the mean of the burn's first scans, 10 codes into it.
constexpr int64_t kAttenuationFirst = 4, kAttenuationLast = 24;
constexpr int kAttenuationMargin = 10;
constexpr uint8_t kMidScale = 127;

// The pickup sample a measurement calls scan s (see the header).
struct PickupSamples {
  const uint8_t* data;
  int64_t bytes;
  int n;
  bool has(int64_t s) const { return s >= 0 && int64_t(n) * s < bytes; }
  uint8_t at(int64_t s) const { return data[int64_t(n) * s]; }
};

// Mean of the pickup samples of scans first..last (integer division); -1
// when none lies in the data.
int meanOf(const PickupSamples& pickup, int64_t first, int64_t last) {
  int64_t sum = 0, count = 0;
  for (int64_t s = std::max<int64_t>(first, 0); s <= last && pickup.has(s); ++s, ++count) sum += pickup.at(s);
  return count > 0 ? int(sum / count) : -1;
}

// The burn line: the mean of the burn's first scans after the spark.
int burnLine(const PickupSamples& pickup, uint32_t sparkPos) {
  return meanOf(pickup, int64_t(sparkPos) + kAttenuationFirst, int64_t(sparkPos) + kAttenuationLast);
}

bool search(const uint8_t* data, int64_t bytes, int64_t start, int64_t end, uint8_t level, int channel,
            uint8_t edges, int n, uint32_t& hit) {
  if (start < 0 || end < 0 || start > UINT32_MAX || end > UINT32_MAX) return false;
  return FindTriggerWithStride(data, bytes, uint32_t(start), uint32_t(end), level, uint8_t(channel), edges, n, hit);
}

// DIS: the periods whose sparks come on the second pickup get that pickup,
// inverted, in place of the first, so every spark is on channel 1.
void mergeDisPickups(uint8_t* data, int64_t bytes, uint32_t cycleStart, uint32_t period,
                     const MotorSettings& settings) {
  const int n = settings.channels();
  for (int i = 0; i < settings.count(); ++i) {
    if (settings.DisFlip[size_t(i)] != 1) continue;
    const int64_t a = int64_t(i) * period + cycleStart - period / 2;
    for (int64_t s = std::max<int64_t>(a, 1); s <= a + period; ++s) {
      const int64_t at = (s - 1) * n;
      if (at + 1 >= bytes) break;
      data[at] = uint8_t(255 - data[at + 1]);
    }
  }
}

// Sparks of positions 2.. in firing order. A position without a spark moves
// the next search one period on.
void findSparks(const uint8_t* data, int64_t bytes, uint32_t period, const MotorSettings& settings,
                MotorResults& results) {
  const int n = settings.channels();
  int last = 0;
  int64_t skip = 0;
  for (int i = 1; i < settings.count(); ++i) {
    CylinderResult& r = results[size_t(i)];
    const int64_t from = int64_t(results[size_t(last)].SparkPos);
    uint32_t hit = 0;
    const int64_t dead = std::min<int64_t>(kSparkDeadScans, period / 2);
    if (search(data, bytes, from + dead + skip, from + int64_t(period) * 15 / 10 + skip,
               settings.breakdownLevel, 0, settings.sparkEdges(), n, hit)) {
      r.SparkPos = hit;
      r.CylinderFound = true;
      skip = 0;
      last = i;
    } else {
      skip += period;
      r.CylinderMissing = true;
    }
  }
}

void measureBurnEnd(const uint8_t* data, int64_t bytes, const MotorSettings& settings, int32_t totalRate,
                    CylinderResult& r) {
  const int n = settings.channels();
  const uint8_t edges = settings.MTInv ? kEdgeVoltageRises : kEdgeVoltageFalls;
  const int64_t from = int64_t(r.SparkPos) + kBurnSearchFrom, to = int64_t(r.SparkPos) + kBurnSearchTo;
  auto milliseconds = [&](uint32_t hit) { return (double(hit) - r.SparkPos) * 1000 * n / totalRate; };
  uint32_t hit = 0;
  if (!search(data, bytes, from, to, kBurnEndLevel, 0, edges, n, hit)) return;
  r.BurnEnd = hit;
  r.BurnTimeMs = milliseconds(hit);
  if (r.BurnTimeMs <= kLongBurnMs) return;
  // The second level must lie between the burn line and mid-scale: a low
  // burn (a fouled plug) already starts beyond it, and the search would
  // only find the burn's start.
  const uint8_t level = settings.MTInv ? kBurnEndLevel + kBurnRetryMargin : kBurnEndLevel - kBurnRetryMargin;
  const PickupSamples pickup{data, bytes, n};
  const int line = burnLine(pickup, r.SparkPos);
  if (line < 0 || (settings.MTInv ? line <= level : line >= level)) return;
  if (search(data, bytes, from, to, level, 0, edges, n, hit)) {
    r.BurnEnd = hit;
    r.BurnTimeMs = milliseconds(hit);
  }
}

// The breakdown: the extreme sample near the crossing, where the spark is
// then placed.
void measurePeak(const PickupSamples& pickup, bool negativeSparks, CylinderResult& r) {
  int64_t smallestAt = -1, largestAt = -1;
  for (int64_t s = int64_t(r.SparkPos) - kPeakReach + 1; s < int64_t(r.SparkPos) + kPeakReach; ++s) {
    if (!pickup.has(s)) continue;
    if (smallestAt < 0 || pickup.at(s) < pickup.at(smallestAt)) smallestAt = s;
    if (largestAt < 0 || pickup.at(s) > pickup.at(largestAt)) largestAt = s;
  }
  if (largestAt < 0) return;
  if (negativeSparks) {
    r.PeakCode = uint8_t(255 - pickup.at(largestAt));
    r.SparkPos = uint32_t(largestAt);
  } else {
    r.PeakCode = pickup.at(smallestAt);
    r.SparkPos = uint32_t(smallestAt);
  }
}

void measureSpark(const uint8_t* data, int64_t bytes, const MotorSettings& settings, int32_t totalRate,
                  CylinderResult& r) {
  const PickupSamples pickup{data, bytes, settings.channels()};
  measureBurnEnd(data, bytes, settings, totalRate, r);
  measurePeak(pickup, settings.MTInv, r);
  r.PeakCodeMin = std::min(r.PeakCodeMin, r.PeakCode);
  r.PeakCodeMax = std::max(r.PeakCodeMax, r.PeakCode);
  if (!settings.attenuationByHand) {
    const int mean = burnLine(pickup, r.SparkPos);
    if (mean >= 0)
      r.BurnLevelCode = uint8_t(std::clamp(mean + (settings.MTInv ? -kAttenuationMargin : kAttenuationMargin), 0, 255));
  }
  int burn = kMidScale;
  if (r.BurnEnd > r.SparkPos) {
    const int mean = meanOf(pickup, int64_t(r.SparkPos) + 1, r.BurnEnd);
    if (mean >= 0) burn = mean;
  }
  r.BurnCode = uint8_t(settings.MTInv ? 255 - burn : burn);
}

}  // namespace

double kilovoltsOfCode(int code) { return (255 - code) * 30.0 / 255 - 15; }

namespace {

std::vector<std::string> utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0)
      length = 4;
    else if (c >= 0xE0)
      length = 3;
    else if (c >= 0xC0)
      length = 2;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::vector<std::string> firingOrderLabels(const std::string& order, int count) {
  const std::vector<std::string> characters = utf8Characters(order);
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) {
    const size_t at = size_t(2 * i);
    labels.push_back(at < characters.size() ? characters[at] : "Х");
  }
  return labels;
}

MotorBars motorBars(const MotorResults& results, int count, const std::string& firingOrder,
                    const std::vector<TColor>& traceColors) {
  constexpr TColor kChartColors[3] = {clRed, 0x008000, clBlue};
  const std::vector<std::string> labels = firingOrderLabels(firingOrder, count);
  MotorBars bars;
  for (int i = 0; i < count && i < kMotorPositions; ++i) {
    const CylinderResult& r = results[size_t(i)];
    const double values[3] = {r.BurnTimeMs, kilovoltsOfCode(r.BurnCode), kilovoltsOfCode(r.PeakCode)};
    for (int chart = 0; chart < 3; ++chart) {
      const TColor color = size_t(i) < traceColors.size() ? traceColors[size_t(i)] : kChartColors[chart];
      bars[size_t(chart)].push_back({labels[size_t(i)], values[chart], color});
    }
  }
  return bars;
}

std::array<uint8_t, kMotorPositions> makeDisFlip(int cylinders, bool dischDown) {
  const uint8_t v = dischDown ? 0 : 1;
  std::array<uint8_t, kMotorPositions> flip{};
  if (cylinders == 4) {
    // Coils pair positions 1-4 and 2-3: the second of each pair shows its
    // spark with the other polarity.
    flip[0] = flip[3] = v;
    flip[1] = flip[2] = uint8_t(1 - v);
    return flip;
  }
  flip[0] = v;
  for (size_t i = 1; i < flip.size(); ++i) flip[i] = uint8_t(1 - flip[i - 1]);
  return flip;
}

namespace {
size_t characters(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}
}  // namespace

int consistentFiringOrder(const std::vector<std::string>& items, int selected, int cylinders) {
  const size_t wanted = size_t(std::max(1, 2 * cylinders - 1));
  if (selected >= 0 && selected < int(items.size()) && characters(items[size_t(selected)]) == wanted) return selected;
  for (size_t i = 0; i < items.size(); ++i)
    if (characters(items[i]) == wanted) return int(i);
  return selected;
}

CycleMeasurement measureCycle(uint8_t* data, int64_t dataBytes, uint32_t cycleStart, uint32_t cycleEnd,
                              const MotorSettings& settings, int32_t totalRate, MotorResults& results) {
  CycleMeasurement m;
  const int n = settings.channels();
  const uint32_t length = cycleEnd > cycleStart ? cycleEnd - cycleStart : 1;
  m.CylinderPeriod = length / uint32_t(settings.count());
  // A burn end left from an earlier pass must not stand in for one not
  // found in this pass.
  for (CylinderResult& r : results) {
    r.CylinderMissing = false;
    r.CylinderFound = false;
    r.SparkPos = 0;
    r.BurnEnd = 0;
    r.BurnTimeMs = 0;
  }
  results[0].SparkPos = cycleStart;
  results[0].CylinderFound = true;
  if (settings.dis) mergeDisPickups(data, dataBytes, cycleStart, m.CylinderPeriod, settings);
  // Two revolutions per cycle.
  const int64_t r = int64_t(totalRate / n) * 2;
  m.rpm = double(r) / length * 60;
  m.progress = int32_t(r / length * 60);
  findSparks(data, dataBytes, m.CylinderPeriod, settings, results);
  for (int i = 0; i < settings.count(); ++i)
    if (results[size_t(i)].SparkPos != 0) measureSpark(data, dataBytes, settings, totalRate, results[size_t(i)]);
  return m;
}

uint32_t halfWindowScans(int32_t screenMs, int32_t totalRate, int channels) {
  if (channels <= 0 || screenMs <= 0 || totalRate <= 0) return 0;
  return uint32_t(int64_t(screenMs) * totalRate / 1000 / channels / 2);
}

int64_t displayScreenBytes(const MotorSettings& settings, int32_t totalRate) {
  const int n = settings.channels();
  const int64_t perChannel = totalRate / n;
  const int64_t ms = settings.screenMs();
  const int64_t bytes = settings.raster ? divRoundHalfEven(__int128(ms) * perChannel * settings.count(), 1000)
                                        : divRoundHalfEven(__int128(ms) * settings.count() * perChannel * n, 1000);
  return std::clamp<int64_t>(bytes, 0, kDisplayRecordBytes);
}

void fillDisplayRecord(const uint8_t* data, int64_t dataBytes, const MotorResults& results,
                       const MotorSettings& settings, int32_t totalRate, uint8_t* record, int64_t recordBytes) {
  const int n = settings.channels();
  const int count = settings.count();
  const int64_t screen = std::min(displayScreenBytes(settings, totalRate), recordBytes);
  std::memset(record, kMidScale, size_t(screen));
  const int64_t half = halfWindowScans(settings.screenMs(), totalRate, n);
  for (int c = 0; c < count; ++c) {
    const int64_t spark = results[size_t(c)].SparkPos;
    if (spark == 0) continue;
    for (int64_t k = 0; k < 2 * half; ++k) {
      const int64_t s = spark - half + k;
      if (s < 1) continue;
      if (int64_t(n) * s + n - 1 >= dataBytes) break;
      if (settings.raster) {
        const int64_t at = k * count + c;
        if (at >= screen) break;
        record[at] = data[n * s];
      } else {
        // Whole scans: the pickup and the sync clamp of the same moment;
        // the second DIS pickup stays at mid-scale.
        const int64_t frame = 2 * half * c + k;
        if ((frame + 1) * n > screen) break;
        record[frame * n] = data[n * s];
        record[frame * n + n - 1] = data[n * s + n - 1];
      }
    }
  }
}

void fillDisplayRecordRaw(const uint8_t* data, int64_t dataBytes, const MotorSettings& settings,
                          int32_t totalRate, uint8_t* record, int64_t recordBytes) {
  const int64_t screen = std::min(displayScreenBytes(settings, totalRate), recordBytes);
  std::memset(record, kMidScale, size_t(screen));
  if (!settings.raster) {
    std::memcpy(record, data, size_t(std::min(dataBytes, screen)));
    return;
  }
  const int n = settings.channels(), count = settings.count();
  for (int64_t s = 0; (s + 1) * n <= dataBytes && s * count < screen; ++s) record[s * count] = data[s * n];
}

const char* motorPassStatusName(MotorPassStatus status) {
  switch (status) {
    case MotorPassStatus::Ok:
      return "ok";
    case MotorPassStatus::SyncMissed:
      return "sync_missed";
    case MotorPassStatus::NoCycleEnd:
      return "no_cycle_end";
    case MotorPassStatus::ShortCycle:
      return "short_cycle";
  }
  return "";
}

// --- The loop ---

MotorTester::MotorTester(MotorDisplay& display, uint8_t* liveBuffer, int64_t liveBytes)
    : display_(display), buffer_(liveBuffer) {
  (void)liveBytes;  // at least kLiveBufferBytes: checked by the callers' types
  record_ = buffer_ + kDisplayRecordOffset;
  data_ = buffer_;
}

void MotorTester::start(const MotorStart& start) {
  source_ = start.source;
  replay_ = start.replay;
  offset_ = std::clamp(start.channelOffset, 0, kMaxChannelOffset);
  scanTable_ = start.scanTable;
  totalRate_ = start.totalRate > 0 ? start.totalRate : kMotorDeviceRate;
  data_ = buffer_ + offset_;
  for (CylinderResult& r : results_) {
    r.PeakCodeMax = 0;
    r.PeakCodeMin = 255;
  }
  phase_ = Phase::Sync;
  writePos_ = 0;
  cycleStart_ = cycleEnd_ = searched_ = 0;
  haveCycleEnd_ = carried_ = noSync_ = false;
  misses_ = 0;
  passes_ = 0;
  bytesRead_ = bufferStartByte_ = 0;
  running_ = source_ != nullptr;
}

int MotorTester::step() {
  if (!running_) return -1;
  const int wait = phase_ == Phase::Sync ? beginPass() : cycleEndStep();
  if (!running_) return -1;
  return std::max(wait, 0);
}

// Reads a block after the `at` bytes of scans in the buffer; the bytes of
// scans it added, or -1 when the source failed. Instrument blocks open with
// the channel offset's bytes, which repeat the end of the data.
int MotorTester::readBlock(int64_t at) {
  const int64_t room = kMotorCycleBytes - offset_ - at;
  const int count = int(std::min<int64_t>(BlockSize(n_), room));
  if (count <= offset_) return 0;
  uint8_t* destination = data_ + at - offset_;
  int got = replay_ ? source_->Read(destination, count, uint8_t(n_), 0)
                    : source_->readDevice(destination, count, uint8_t(n_), 0);
  if (got < 0) {
    running_ = false;
    return -1;
  }
  got = std::min(got, count);
  if (!replay_ && got > 0 && scanTable_ && settings.convertDevice) convertBlock(destination, got, *scanTable_);
  if (replay_ && onReplayPosition) onReplayPosition(source_->TotalRead() / uint32_t(n_));
  const int added = got > offset_ ? got - offset_ : 0;
  bytesRead_ += added;
  return added;
}

int MotorTester::beginPass() {
  n_ = settings.channels();
  display_.SetupMotorDisplay(settings, totalRate_);
  if (replay_ && haveCycleEnd_) return continueCycle();
  return syncSearch();
}

// A replay goes on with the cycle that starts where the last one ended,
// keeping a little of the last cycle before it for cylinder 1's window.
int MotorTester::continueCycle() {
  haveCycleEnd_ = false;
  const uint32_t kept = uint32_t(4000 / n_);
  if (cycleEnd_ <= kept) return finishPass(MotorPassStatus::ShortCycle);
  const int64_t shift = int64_t(cycleEnd_ - kept) * n_;
  std::memmove(data_, data_ + shift, size_t(writePos_ - shift));
  writePos_ -= shift;
  bufferStartByte_ += shift;
  cycleStart_ = kept;
  searched_ = cycleStart_ + kCycleEndGap;
  phase_ = Phase::CycleEnd;
  return searchCycleEnd() ? measure() : 0;
}

// The first sync edge. A missed block leaves its last scan at the buffer's
// start, so an edge between two blocks is found in the next.
int MotorTester::syncSearch() {
  if (!carried_) {
    writePos_ = 0;
    bufferStartByte_ = bytesRead_;
  }
  const int added = readBlock(writePos_);
  if (added < 0) return -1;
  writePos_ += added;
  const int64_t scans = writePos_ / n_;
  uint32_t hit = 0;
  if (added == 0 || !search(data_, writePos_, 1, scans + 1, settings.syncLevel, motorSyncPosition(settings.dis),
                            settings.syncEdges(), n_, hit))
    return syncMissed();
  noSync_ = false;
  misses_ = 0;
  carried_ = false;
  cycleStart_ = hit;
  searched_ = cycleStart_ + kCycleEndGap;
  phase_ = Phase::CycleEnd;
  return searchCycleEnd() ? measure() : 0;
}

int MotorTester::syncMissed() {
  if (++misses_ > kMissesBeforeNoSync) {
    noSync_ = true;
    fillDisplayRecordRaw(data_, writePos_, settings, totalRate_, record_, kDisplayRecordBytes);
    ++passes_;
    MotorPass pass = report(MotorPassStatus::SyncMissed);
    display_.showMotorPass(pass, record_, displayScreenBytes(settings, totalRate_));
    if (settings.AUTOINV) {
      // Try the other polarity, and a level a little further on.
      misses_ = 0;
      settings.MTinv2 = !settings.MTinv2;
      settings.syncLevel = uint8_t(settings.syncLevel + 10);
      if (onAutoInvert) onAutoInvert(settings.MTinv2, settings.syncLevel);
    }
    if (onPass) onPass(pass);
  } else {
    finishPass(MotorPassStatus::SyncMissed);
  }
  const int64_t keep = writePos_ >= n_ ? n_ + writePos_ % n_ : 0;
  carried_ = keep > 0;
  if (carried_) std::memmove(data_ - offset_, data_ + writePos_ - keep - offset_, size_t(keep + offset_));
  writePos_ = keep;
  bufferStartByte_ = bytesRead_ - keep;
  return kSyncMissWaitMs;
}

// Examines the scans not yet searched for the cycle's end.
bool MotorTester::searchCycleEnd() {
  const int64_t scans = writePos_ / n_;
  if (int64_t(searched_) >= scans) return false;
  uint32_t hit = 0;
  const bool found = search(data_, writePos_, searched_, scans + 1, settings.syncLevel,
                            motorSyncPosition(settings.dis), settings.syncEdges(), n_, hit);
  searched_ = uint32_t(scans);
  if (found) cycleEnd_ = hit;
  return found;
}

int MotorTester::cycleEndStep() {
  if (searchCycleEnd()) return measure();
  if (writePos_ + BlockSize(n_) + offset_ > kMotorCycleBytes) return finishPass(MotorPassStatus::NoCycleEnd);
  const int added = readBlock(writePos_);
  if (added < 0) return -1;
  writePos_ += added;
  if (searchCycleEnd()) return measure();
  return added == 0 ? kEmptyReadWaitMs : 0;
}

int MotorTester::measure() {
  cycle_ = measureCycle(data_, writePos_, cycleStart_, cycleEnd_, settings, totalRate_, results_);
  fillDisplayRecord(data_, writePos_, results_, settings, totalRate_, record_, kDisplayRecordBytes);
  haveCycleEnd_ = true;
  phase_ = Phase::Sync;
  ++passes_;
  MotorPass pass = report(MotorPassStatus::Ok);
  pass.measured = true;
  display_.showMotorPass(pass, record_, displayScreenBytes(settings, totalRate_));
  if (onPass) onPass(pass);
  return replay_ ? settings.replayWaitMs : 0;
}

int MotorTester::finishPass(MotorPassStatus status) {
  if (status != MotorPassStatus::Ok) haveCycleEnd_ = false;
  phase_ = Phase::Sync;
  ++passes_;
  MotorPass pass = report(status);
  if (onPass) onPass(pass);
  return 0;
}

MotorPass MotorTester::report(MotorPassStatus status) const {
  MotorPass pass;
  pass.number = passes_;
  pass.status = status;
  pass.misses = misses_;
  pass.noSync = noSync_;
  pass.cylinders = settings.count();
  pass.bufferStartScan = bufferStartByte_ / std::max(n_, 1);
  if (status == MotorPassStatus::Ok) {
    pass.rpm = cycle_.rpm;
    pass.progress = cycle_.progress;
    pass.cycleStart = cycleStart_;
    pass.cycleEnd = cycleEnd_;
    pass.cylinderPeriod = cycle_.CylinderPeriod;
    pass.halfWindow = halfWindowScans(settings.screenMs(), totalRate_, n_);
  }
  pass.results = results_;
  return pass;
}
