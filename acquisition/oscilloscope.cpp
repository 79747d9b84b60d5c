#include "acquisition/oscilloscope.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>

#include "recording/formatfloat.h"
#include "view/oscmodel.h"
#include "recording/rounding.h"

namespace {

// A roll redraw shows at most one piece per this many milliseconds, so a
// block revealed over the pacing delay moves the strip in steps the eye
// takes for motion.
constexpr int kRollFrameMs = 16;
// The pass ends after a miss this many times in a row before the no-trigger
// indicator shows.
constexpr int kMissesBeforeIndicator = 20;
// Alignment waits this long before reading again after a miss.
constexpr int kAlignMissWaitMs = 2;
// Pixels between the time axis line and an edge at the left of the screen.
constexpr int64_t kAxisClearance = 2;

}  // namespace

// --- Trigger search ---

bool FindTrigger(const uint8_t* buffer, int64_t length, uint32_t start, uint32_t end, uint8_t level,
                 uint8_t channel, uint8_t edges, int channelCount, uint32_t& result) {
  if (start > end) std::swap(start, end);
  if (channelCount <= 0 || !buffer || length <= channel) return false;
  start = std::max<uint32_t>(start, 1);
  // The last scan whose sample lies inside the buffer.
  const int64_t lastScan = (length - 1 - channel) / channelCount + 1;
  if (int64_t(end) > lastScan) end = uint32_t(lastScan);
  if (end < start + 1) return false;
  const uint8_t* p = buffer + int64_t(start - 1) * channelCount + channel;
  uint8_t previous = *p;
  for (uint32_t s = start + 1; s <= end; ++s) {
    p += channelCount;
    const uint8_t current = *p;
    if (current != previous && (((edges & 4) && previous >= level && current < level) ||
                                ((edges & 8) && previous <= level && current > level))) {
      result = s;
      return true;
    }
    previous = current;
  }
  return false;
}

bool FindTriggerWithStride(const uint8_t* buffer, int64_t length, uint32_t start, uint32_t end, uint8_t level,
                           uint8_t channel, uint8_t edges, int stride, uint32_t& result) {
  if (start > end) std::swap(start, end);
  if (end == 0) return false;
  return FindTrigger(buffer, length, start, end - 1, level, channel, edges, stride, result);
}

double crossingFraction(uint8_t previous, uint8_t current, uint8_t level) {
  if (previous == current) return 0;
  const double f = (double(previous) - level) / (double(previous) - current);
  return std::clamp(f, 0.0, 1.0);
}

// --- Screen size ---

int64_t screenBytesReplay(int channelCount, int32_t screenMs, int32_t freq) {
  if (channelCount <= 0 || screenMs <= 0 || freq <= 0) return 0;
  return divRoundHalfEven(__int128(channelCount) * screenMs * freq, 1000);
}

int64_t screenBytesDevice(int channelCount, int32_t screenMs, int32_t rateDivisor) {
  if (channelCount <= 0 || screenMs <= 0 || rateDivisor <= 0) return 0;
  return int64_t(screenMs) * 400 / rateDivisor / channelCount * channelCount;
}

int64_t redrawStepFor(int64_t screenBytes, int32_t viewWidth) {
  return divRoundHalfEven(__int128(screenBytes) * 5, std::max(viewWidth, 1));
}

int64_t screenCapacity(bool roll) {
  const int64_t readRoom = kDeviceBlockSize + kMaxChannelOffset;
  if (roll) return kOscBufferBytes - readRoom;
  // A screen, half a screen of history and a block on either side.
  return (kOscBufferBytes - 3 * readRoom) * 2 / 3;
}

std::string gridIntervalText(int32_t screenMs) {
  if (screenMs % 5 != 0) return formatFloat("0.0", screenMs / 5.0);
  return std::to_string(screenMs / 5);
}

namespace {

TriggerLevelCode clampedLevel(double volts, double low, double high) {
  TriggerLevelCode level;
  level.low = std::min(low, high);
  level.high = std::max(low, high);
  level.volts = std::clamp(volts, level.low, level.high);
  level.clamped = level.volts != volts;
  return level;
}

}  // namespace

TriggerLevelCode triggerLevelForReplay(int32_t minValue, int32_t maxValue, double volts) {
  TriggerLevelCode level = clampedLevel(volts, minValue / 100.0, maxValue / 100.0);
  level.code = std::clamp(levelCodeByBounds(minValue, maxValue, level.volts), 0, 255);
  return level;
}

TriggerLevelCode triggerLevelForDevice(int line, double volts, const RangeOfLine& rangeOfLine,
                                       const RangeDescriptors& table) {
  const int range = rangeOfLine ? rangeOfLine(line) : 0;
  TriggerLevelCode level = clampedLevel(volts, table.Bottom(range) / 100.0, table.Top(range) / 100.0);
  level.code = std::clamp(levelCodeByLine(line, level.volts, rangeOfLine, table), 0, 255);
  return level;
}

std::string levelOutOfRangeText(double typed, const TriggerLevelCode& level) {
  return "Уровень " + formatFloat("0.00", typed) + " В вне диапазона канала (" + formatFloat("0.00", level.low) +
         "…" + formatFloat("0.00", level.high) + " В): синхронизация по " + formatFloat("0.00", level.volts) + " В";
}

// --- The loop ---

Oscilloscope::Oscilloscope(OscDisplay& display, uint8_t* liveBuffer, int64_t liveBytes)
    : display_(display), buffer_(liveBuffer), capacity_(std::min(liveBytes, kOscBufferBytes)) {}

int Oscilloscope::channels() const { return std::max(1, display_.Model().channelCount()); }

void Oscilloscope::start(const OscStart& start) {
  source_ = start.source;
  replay_ = start.replay;
  offset_ = std::clamp(start.channelOffset, 0, kMaxChannelOffset);
  rateDivisor_ = start.rateDivisor > 0 ? start.rateDivisor : 1;
  scanTable_ = start.scanTable;
  block_ = BlockSize(channels());
  std::memset(buffer_, 0, size_t(capacity_));
  phase_ = Phase::Pass;
  writePos_ = screenStart_ = 0;
  triggerPos_ = 0;
  missCount_ = 0;
  skipRead_ = false;
  centre_ = 0;
  history_ = need_ = 0;
  shiftFrames_ = 0;
  emptyFrames_ = 0;
  screen_ = 0;
  screens_ = 0;
  rollActive_ = false;
  sinceRedraw_ = 0;
  // Whatever the last run said about the trigger no longer holds.
  noTriggerShown_ = true;
  showNoTrigger(false);
  running_ = source_ != nullptr;
}

void Oscilloscope::SizeScreen() {
  OscModel& model = display_.Model();
  const int n = channels();
  int32_t ms = model.ScreenLengthMS;
  auto bytesFor = [&](int32_t length) {
    return replay_ ? screenBytesReplay(n, length, model.freq()) : screenBytesDevice(n, length, rateDivisor_);
  };
  int64_t s = bytesFor(ms);
  if (s > screenCapacity(ms >= 1000)) {
    // Longer than the buffer holds at this rate: the longest that fits.
    const int32_t asked = ms;
    while (ms > 1 && bytesFor(ms) > screenCapacity(ms >= 1000))
      ms = std::max<int32_t>(1, int32_t(int64_t(ms) * screenCapacity(ms >= 1000) / std::max<int64_t>(bytesFor(ms), 1)));
    display_.setScreenLengthMS(ms);
    s = std::min(bytesFor(ms), screenCapacity(ms >= 1000) / n * n);
    if (onStatus)
      onStatus("Развертка " + std::to_string(asked) + " мс не помещается в буфер: " + std::to_string(ms) + " мс");
  }
  // At least one scan, so that a screen always has a first frame.
  s = std::max<int64_t>(s, n);
  roll_ = ms >= 1000;
  if (roll_) redrawStep_ = std::max<int64_t>(redrawStepFor(s, display_.viewWidth()), 1);
  screen_ = s;
}

int Oscilloscope::step() {
  if (!running_) return -1;
  int wait = 0;
  switch (phase_) {
    case Phase::Pass:
      wait = passStep();
      break;
    case Phase::Fill:
      wait = fillStep();
      break;
    default:
      wait = AlignChannels();
      break;
  }
  if (!running_) return -1;
  return std::max(wait, 0);
}

// Reads a block at buffer byte `at` (a scan boundary of the grid); returns
// the bytes of whole new scans it added, or -1 when the source failed.
int Oscilloscope::readBlock(int64_t at, uint8_t scanSize) {
  const int n = channels();
  const int count = int(std::min<int64_t>(block_, capacity_ - at));
  if (count <= offset_) return 0;
  int got = replay_ ? source_->Read(buffer_ + at, count, scanSize, 0)
                    : source_->readDevice(buffer_ + at, count, scanSize, 0);
  if (got < 0) {
    running_ = false;
    return -1;
  }
  got = std::min(got, count);
  if (!replay_ && got > 0 && scanTable_) convertBlock(buffer_ + at, got, *scanTable_);
  if (replay_ && onReplayPosition) onReplayPosition(source_->TotalRead() / uint32_t(n));
  // Leading bytes and a partial last scan are not new scans.
  return got > offset_ ? (got - offset_) / n * n : 0;
}

void Oscilloscope::showNoTrigger(bool visible) {
  if (visible == noTriggerShown_) return;
  noTriggerShown_ = visible;
  if (onNoTrigger) onNoTrigger(visible);
}

void Oscilloscope::emitScreen(int64_t triggerScan, int64_t screenStart, bool roll, bool triggered) {
  ++screens_;
  if (onScreen) onScreen(OscScreen{screens_, triggerScan, screenStart, triggered ? emptyFrames_ : 0, roll, triggered});
}

// --- Where a triggered screen puts its edge ---

PassGeometry Oscilloscope::screenGeometry() const {
  const OscModel& model = display_.Model();
  return PassGeometry{0, display_.plotWidth(), model.ScreenLengthMS, model.freq(), 0};
}

long double Oscilloscope::edgeTarget(bool centred) const {
  const PassGeometry g = screenGeometry();
  if (g.plotWidth <= 0 || g.rate <= 0 || g.screenLengthMS <= 0) return 0;
  if (centred) return g.framesTo(g.plotWidth / 2);
  return std::max(1.0L, g.framesTo(kAxisClearance));
}

int64_t Oscilloscope::leadFrames(bool centred) const { return int64_t(std::ceil(edgeTarget(centred))); }

int64_t Oscilloscope::framesToRightEdge(double shiftFrames) const {
  PassGeometry g = screenGeometry();
  if (g.plotWidth <= 0 || g.rate <= 0 || g.screenLengthMS <= 0) return std::max<int64_t>(screen_ / channels(), 1);
  g.phase = g.phaseOfShift(shiftFrames);
  return std::max<int64_t>(g.firstFrameOfColumn(g.plotWidth) + 1, 1);
}

// A screen whose crossing lies `crossing` frames after its first frame
// (the lead frames and the fraction of a frame after the sample before the
// level, with a full history).
void Oscilloscope::placeEdge(bool centred, long double crossing) {
  shiftFrames_ = double(edgeTarget(centred) - crossing);
  emptyFrames_ = shiftFrames_ > 0 ? int64_t(std::ceil(shiftFrames_)) : 0;
  need_ = framesToRightEdge(shiftFrames_) * channels();
}

int Oscilloscope::passStep() {
  SizeScreen();
  triggeredScreen_ = false;
  shiftFrames_ = 0;
  emptyFrames_ = 0;
  const int n = channels();
  if (roll_) {
    // A rolling strip has no trigger point: it rolls from the first read.
    phase_ = Phase::Fill;
    return fillStep();
  }
  if (!settings.triggered) {
    // A free-running screen starts with a fresh read and waits for nothing.
    showNoTrigger(false);
    writePos_ = screenStart_ = 0;
    history_ = 0;
    skipRead_ = false;
    need_ = framesToRightEdge(0) * n;
    phase_ = Phase::Fill;
    return fillStep();
  }
  if (settings.align) {
    beginAlign();
    return AlignChannels();
  }
  // H scans before an edge: the lead frames, and the sample before the
  // crossing itself.
  const int64_t history = leadFrames(settings.centre) + 1;
  if (history != history_) writePos_ = 0;  // kept for another target
  history_ = history;
  centre_ = settings.centre ? history_ * n : 0;
  const int added = readBlock(writePos_, uint8_t(n));
  if (added < 0) return -1;
  const int64_t dataEnd = writePos_ + added;
  const int64_t scans = dataEnd / n;
  // The search compares scan `start` with the next one: an edge needs the
  // whole history before it, and an edge between two reads is found
  // because the last kept scan opens the search.
  const int64_t start = std::max(history_, writePos_ / n);
  const int k = std::clamp(settings.syncIndex, 0, n - 1);
  uint32_t found = 0;
  if (added > 0 && scans > start && scans <= int64_t(UINT32_MAX) &&
      FindTrigger(buffer_, dataEnd + offset_, uint32_t(start), uint32_t(scans), settings.level, uint8_t(offset_ + k),
                  settings.edges, n, found))
    return triggered(found, dataEnd);
  return missed(dataEnd);
}

// The last H scans of the data (and the channel offset's leading bytes
// before them) move to the start of the buffer: the history before an edge
// in the next read.
void Oscilloscope::keepHistory(int64_t dataEnd) {
  const int64_t keep = std::min(history_ * channels(), dataEnd / channels() * channels());
  if (keep > 0 && dataEnd > keep) std::memmove(buffer_, buffer_ + dataEnd - keep, size_t(keep + offset_));
  writePos_ = keep;
}

void Oscilloscope::countMiss() {
  if (++missCount_ > kMissesBeforeIndicator) showNoTrigger(true);
}

int Oscilloscope::missed(int64_t dataEnd) {
  keepHistory(dataEnd);
  countMiss();
  // Centring reads on at once; otherwise the next read waits a quarter of
  // the screen.
  if (settings.centre) return 0;
  return std::max(1, display_.Model().ScreenLengthMS / 4);
}

int Oscilloscope::triggered(uint32_t scan, int64_t dataEnd) {
  const int n = channels();
  showNoTrigger(false);
  missCount_ = 0;
  triggerPos_ = scan;
  const int k = std::clamp(settings.syncIndex, 0, n - 1);
  const uint8_t* sample = buffer_ + offset_ + k;
  const int64_t before = int64_t(scan) - 2;  // the sample before the crossing, from 0
  const int64_t first = std::max<int64_t>(0, before - leadFrames(settings.centre));
  placeEdge(settings.centre,
            before - first + crossingFraction(sample[before * n], sample[(before + 1) * n], settings.level));
  screenStart_ = first * n;
  triggeredScreen_ = true;
  skipRead_ = dataEnd - screenStart_ >= need_;
  writePos_ = dataEnd;
  phase_ = Phase::Fill;
  return skipRead_ ? fillStep() : 0;
}

int Oscilloscope::fillStep() {
  SizeScreen();
  if (roll_) return rollStep();
  if (rollActive_) {
    // The time base left roll mode: triggered screens start afresh.
    rollActive_ = false;
    display_.setRoll(false);
    writePos_ = 0;
    history_ = 0;
    phase_ = Phase::Pass;
    return 0;
  }
  OscModel& model = display_.Model();
  if (model.redrawSuspended()) model.resumeRedraw();
  int added = 0;
  if (!skipRead_) {
    if (writePos_ + block_ + offset_ > capacity_) {
      writePos_ = 0;  // cannot happen with a screen the buffer holds
      history_ = 0;
      phase_ = Phase::Pass;
      return 0;
    }
    added = readBlock(writePos_, uint8_t(channels()));
    if (added < 0) return -1;
    writePos_ += added;
  }
  skipRead_ = false;
  const int wait = settings.extraDelay + settings.delayMs;
  if (writePos_ - screenStart_ >= need_) {
    drawScreen();
    phase_ = Phase::Pass;
    // The end of this screen's data is the history of the next edge.
    if (triggeredScreen_) keepHistory(writePos_);
  }
  return wait;
}

uint8_t* Oscilloscope::SetDisplayStart(int64_t position) { return buffer_ + position + offset_; }

void Oscilloscope::drawScreen() {
  const int n = channels();
  OscModel& model = display_.Model();
  uint8_t* first = SetDisplayStart(screenStart_);
  const int64_t frames = std::min((writePos_ - screenStart_) / n, need_ / n);
  applySpikeFilter(first, frames * n, n, model.store.spikeFilter());
  display_.showScreen(first, frames, triggeredScreen_ ? shiftFrames_ : 0);
  emitScreen(triggeredScreen_ ? triggerPos_ : 0, screenStart_, false, triggeredScreen_);
}

// --- Rolling strip ---

// A new strip whenever the screen's size changes (the ring is one screen).
void Oscilloscope::enterRoll() {
  const int n = channels();
  const int64_t ring = std::max<int64_t>(screen_ / n * n, n);
  if (rollActive_ && ring == ringBytes_) return;
  ringBytes_ = ring;
  ringPos_ = ringFilled_ = 0;
  pendingBytes_ = 0;
  sinceRedraw_ = 0;
  display_.resetRoll();
  display_.setRoll(true);
  rollActive_ = true;
}

// A block is read into the stage after the ring and revealed in pieces
// spread over the pacing delay; each piece is copied into the ring and the
// strip redrawn with it at the right edge.
int Oscilloscope::rollStep() {
  enterRoll();
  if (pendingBytes_ > 0) return revealPiece();
  const int n = channels();
  const int added = readBlock(ringBytes_, uint8_t(n));
  if (added < 0) return -1;
  const int period = replay_ ? settings.extraDelay + settings.delayMs : settings.delayMs;
  if (added == 0) return std::max(settings.delayMs, 1);
  pendingAt_ = ringBytes_ + offset_;
  pendingBytes_ = added;
  const int64_t perPiece = std::max(redrawStep_, int64_t(n));
  const int64_t pieces = std::clamp<int64_t>((added + perPiece - 1) / perPiece, 1, std::max(1, period / kRollFrameMs));
  pieceBytes_ = ((added + pieces - 1) / pieces + n - 1) / n * n;
  pieceWait_ = int(period / pieces);
  return revealPiece();
}

int Oscilloscope::revealPiece() {
  const int64_t bytes = std::min(pieceBytes_, pendingBytes_);
  for (int64_t done = 0; done < bytes;) {
    const int64_t part = std::min(bytes - done, ringBytes_ - ringPos_);
    std::memmove(buffer_ + ringPos_, buffer_ + pendingAt_ + done, size_t(part));
    ringPos_ = (ringPos_ + part) % ringBytes_;
    done += part;
  }
  pendingAt_ += bytes;
  pendingBytes_ -= bytes;
  ringFilled_ += bytes;
  sinceRedraw_ += bytes;
  if (sinceRedraw_ < redrawStep_) return pendingBytes_ > 0 ? 0 : std::max(settings.delayMs, 1);
  sinceRedraw_ = 0;
  const bool wrapped = ringFilled_ >= ringBytes_;
  display_.showRoll(buffer_, ringBytes_, ringPos_, wrapped ? ringPos_ + 1 : 0, wrapped);
  emitScreen(0, wrapped ? ringPos_ : 0, true, false);
  return pieceWait_;
}

// --- Alignment of every channel on its own crossing ---

void Oscilloscope::beginAlign() {
  phase_ = Phase::AlignFirst;
  writePos_ = 0;
  alignMisses_ = 0;
}

void Oscilloscope::leaveAlign() {
  writePos_ = screenStart_ = 0;
  display_.Model().OverlayMode = settings.overlay;
  display_.autoSize();
  phase_ = Phase::Pass;
}

int Oscilloscope::AlignChannels() {
  if (!settings.align || !settings.triggered) {
    leaveAlign();
    return 0;
  }
  const int n = channels();
  const int k = std::clamp(settings.syncIndex, 0, n - 1);
  // The composed screen opens with the edges, as an uncentred one: every
  // edge needs the lead frames and the sample before it.
  const int64_t history = leadFrames(false) + 1;
  if (phase_ == Phase::AlignFirst) {
    writePos_ = 0;
    const int added = readBlock(0, 0);
    if (added < 0) return -1;
    uint32_t t1 = 0;
    if (added / n > history &&
        FindTrigger(buffer_, added + offset_, uint32_t(history), uint32_t(added / n), settings.level,
                    uint8_t(offset_ + k), settings.edges, n, t1)) {
      showNoTrigger(false);
      alignFirst_ = t1;
      writePos_ = added;
      // The second edge at least a screen later bounds the other channels' search.
      alignFrom_ = uint32_t(t1 + screen_ / n);
      phase_ = Phase::AlignSecond;
      return alignSecondSearch();
    }
    if (++alignMisses_ > kMissesBeforeIndicator) {
      showNoTrigger(true);
      alignMisses_ = 0;
    }
    return kAlignMissWaitMs;
  }
  if (writePos_ + block_ + offset_ > capacity_) {
    // The edges lie further apart than the buffer reaches.
    writePos_ = 0;
    showNoTrigger(true);
    phase_ = Phase::AlignFirst;
    return 0;
  }
  const int added = readBlock(writePos_, 0);
  if (added < 0) return -1;
  writePos_ += added;
  return phase_ == Phase::AlignSecond ? alignSecondSearch() : (writePos_ / n >= alignNeed_ ? alignCompose() : 0);
}

int Oscilloscope::alignSecondSearch() {
  const int n = channels();
  const int k = std::clamp(settings.syncIndex, 0, n - 1);
  const uint32_t scans = uint32_t(writePos_ / n);
  uint32_t t2 = 0;
  if (scans > alignFrom_ && FindTrigger(buffer_, writePos_ + offset_, alignFrom_, scans, settings.level,
                                        uint8_t(offset_ + k), settings.edges, n, t2)) {
    alignSecond_ = t2;
    // Every other channel starts at its own crossing between the two edges
    // (all after the first, so with the history before them); one without
    // a crossing there stays with the sync channel's.
    alignStarts_.assign(size_t(n), alignFirst_);
    for (int j = 0; j < n; ++j) {
      uint32_t t = 0;
      if (j != k && FindTrigger(buffer_, writePos_ + offset_, alignFirst_, alignSecond_, settings.level,
                                uint8_t(offset_ + j), settings.edges, n, t))
        alignStarts_[size_t(j)] = t;
    }
    const uint8_t* sync = SetDisplayStart(0) + k;
    const int64_t before = int64_t(alignFirst_) - 2;
    placeEdge(false, leadFrames(false) + crossingFraction(sync[before * n], sync[(before + 1) * n], settings.level));
    alignFrames_ = need_ / n;
    const uint32_t latest = *std::max_element(alignStarts_.begin(), alignStarts_.end());
    alignNeed_ = int64_t(latest) - 2 - leadFrames(false) + alignFrames_;
    phase_ = Phase::AlignTail;
    return writePos_ / n >= alignNeed_ ? alignCompose() : 0;
  }
  alignFrom_ = std::max(alignFrom_, scans);
  return 0;
}

// One screen whose every channel begins the lead frames before the sample
// that precedes its own crossing.
int Oscilloscope::alignCompose() {
  const int n = channels();
  const int64_t lead = leadFrames(false);
  const int64_t frames = std::max<int64_t>(alignFrames_, 1);
  aligned_.resize(size_t(frames * n));
  for (int j = 0; j < n; ++j) {
    const uint8_t* from = SetDisplayStart((int64_t(alignStarts_[size_t(j)]) - 2 - lead) * n) + j;
    uint8_t* to = aligned_.data() + j;
    for (int64_t f = 0; f < frames; ++f) to[f * n] = from[f * n];
  }
  OscModel& model = display_.Model();
  model.OverlayMode = settings.overlay;
  display_.showScreen(aligned_.data(), frames, shiftFrames_);
  triggerPos_ = alignFirst_;
  emitScreen(alignFirst_, (int64_t(alignFirst_) - 2 - lead) * n, false, true);
  phase_ = Phase::AlignFirst;
  return settings.extraDelay;
}
