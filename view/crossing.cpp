#include "view/crossing.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

#include "view/oscmodel.h"
#include "view/sampleruns.h"
#include "recording/rounding.h"

namespace {

constexpr uint64_t kTensOfMicrosecondsPerSecond = 100000;

// Samples are tested in chunks first: on a screen of several hundred
// thousand frames almost every chunk holds no crossing and is passed over
// by its extremes alone.
constexpr uint64_t kChunkFrames = 64;

// The state that the search carries from one frame to the next: the previous
// sample g, the previous crossing j, the pulse start s, the count.
class Search {
 public:
  Search(uint8_t flags, uint8_t level, uint32_t limit, std::vector<int32_t>* list, int32_t freq,
         bool floatIntervals)
      : flags_(flags),
        level_(level),
        wantVoltageRise_((flags & kCrossVoltageRises) != 0),
        wantVoltageFall_((flags & kCrossVoltageFalls) != 0),
        pulse_((flags & kCrossPulseMode) == kCrossPulseMode),
        recording_(limit != 0 && list != nullptr),
        limit_(limit),
        list_(list),
        freq_(freq),
        floatIntervals_(floatIntervals) {}

  void start(uint8_t firstSample, uint64_t firstFrame) {
    g_ = firstSample;
    j_ = firstFrame;
  }

  // n samples spaced `stride` bytes apart; p[0] is frame `frame`.
  void walk(const uint8_t* p, size_t stride, uint64_t n, uint64_t frame) {
    for (uint64_t k = 0; k < n; k += kChunkFrames) {
      const uint64_t m = std::min(kChunkFrames, n - k);
      const uint8_t* chunk = p + k * stride;
      if (mayCross(chunk, stride, m)) {
        for (uint64_t q = 0; q < m; ++q) step(chunk[q * stride], frame + k + q);
      } else {
        g_ = chunk[(m - 1) * stride];
      }
    }
  }

  // n frames that all read `value`: only the first can cross.
  void walkConstant(uint8_t value, uint64_t n, uint64_t frame) {
    if (n > 0) step(value, frame);
  }

  // The count as the caller gets it: crossings found minus one.
  uint32_t result() const { return count_ > 0 ? count_ - 1 : 0; }

 private:
  bool voltageRises(unsigned g, unsigned h) const { return wantVoltageRise_ & (g >= level_) & (h < level_); }
  bool voltageFalls(unsigned g, unsigned h) const { return wantVoltageFall_ & (g <= level_) & (h > level_); }

  // A crossing needs samples on both sides of the level (or on it and on one
  // side), counting the sample before the chunk. Most chunks of a screen lie
  // wholly on one side, and their extremes are cheaper than testing pairs.
  bool mayCross(const uint8_t* p, size_t stride, uint64_t m) const {
    unsigned lo = g_, hi = g_;
    for (uint64_t q = 0; q < m; ++q) {
      const unsigned v = p[q * stride];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return (wantVoltageRise_ && hi >= level_ && lo < level_) || (wantVoltageFall_ && lo <= level_ && hi > level_);
  }

  void step(uint8_t h, uint64_t i) {
    if (voltageRises(g_, h))
      crossing(i, false);
    else if (voltageFalls(g_, h))
      crossing(i, true);
    g_ = h;
  }

  void crossing(uint64_t i, bool voltageFell) {
    const uint8_t skipBit = voltageFell ? kCrossSkipFirstVoltageFall : kCrossSkipFirstVoltageRise;
    // A skipped first edge still starts the timing of the next one.
    if (count_ == 0 && (flags_ & skipBit)) {
      j_ = i;
      return;
    }
    ++count_;
    if (recording_ && count_ < limit_) {
      if (pulse_ && voltageFell) {
        s_ = i;
        j_ = i;
        return;
      }
      if (flags_ & kCrossRecordFrame) list_->push_back(int32_t(uint32_t(pulse_ ? s_ : i)));
      if (flags_ & kCrossRecordInterval) list_->push_back(interval(i - j_));
    }
    j_ = i;
  }

  int32_t interval(uint64_t frames) const {
    return floatIntervals_ ? crossingIntervalFloatBits(frames, freq_) : crossingInterval(frames, freq_);
  }

  const uint8_t flags_;
  const unsigned level_;
  const bool wantVoltageRise_, wantVoltageFall_, pulse_, recording_;
  const uint32_t limit_;
  std::vector<int32_t>* const list_;
  const int32_t freq_;
  const bool floatIntervals_;

  uint8_t g_ = 0;
  uint64_t j_ = 0;
  uint64_t s_ = 0;
  uint32_t count_ = 0;
};

// Frames first..last of the channel at position `channel`, run by run, as
// the raw-sample operation reads them.
void walkFrames(OscModel& view, Search& search, uint64_t first, uint64_t last, uint8_t channel,
                bool filtered) {
  SampleRunReader reader(view, channel, filtered);
  for (uint64_t i = first; i <= last;) {
    const SampleRun run = reader.runFrom(i);
    const uint64_t n = std::min(run.count, last - i + 1);
    if (run.bytes)
      search.walk(run.bytes, run.stride, n, i);
    else
      search.walkConstant(run.constant, n, i);
    i += n;
  }
}

// The level is meant as the user sees the trace; on a channel shown inverted
// the raw codes run the other way, so the level is mirrored to match them.
uint8_t searchLevel(const OscModel& view, uint8_t channel, uint8_t level) {
  const TChannelRecord* ch = view.channelAt(channel);
  return ch && view.isInverted(ch->Id) ? uint8_t(255 - level) : level;
}

bool runSearch(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t& count,
               std::vector<int32_t>* list, uint8_t channel, uint8_t level, bool floatIntervals) {
  if (to < from) std::swap(from, to);
  const bool filtered = (flags & kCrossFiltered) != 0;
  Search search(flags, searchLevel(view, channel, level), count, list, view.freq(), floatIntervals);
  search.start(view.rawSample(from, channel, filtered), from);
  walkFrames(view, search, uint64_t(from) + 1, to, channel, filtered);
  count = search.result();
  return count > 0;
}

}  // namespace

uint8_t levelForCode(const OscModel& view, uint8_t channel, uint8_t code) {
  return searchLevel(view, channel, code);  // mirroring twice gives the code back
}

bool crossingSearch(OscModel& view, uint32_t from, uint32_t to, uint8_t flags, uint32_t& count,
                    std::vector<int32_t>* list, uint8_t channel, uint8_t level) {
  return runSearch(view, from, to, flags, count, list, channel, level, false);
}

bool crossingSearchFloat(OscModel& view, uint32_t from, uint32_t to, uint8_t flags,
                         uint32_t& count, std::vector<int32_t>* list, uint8_t channel,
                         uint8_t level) {
  return runSearch(view, from, to, flags, count, list, channel, level, true);
}

int32_t crossingInterval(uint64_t frames, int32_t freq) {
  if (freq <= 0) return 0;
  const int64_t tens = divRoundHalfEven(__int128(frames) * kTensOfMicrosecondsPerSecond, freq);
  return int32_t(uint32_t(tens));  // a 32-bit store keeps the low bits
}

int32_t crossingIntervalFloatBits(uint64_t frames, int32_t freq) {
  const float tens =
      freq > 0 ? float(static_cast<long double>(frames * kTensOfMicrosecondsPerSecond) / freq) : 0.0f;
  return std::bit_cast<int32_t>(tens);
}
