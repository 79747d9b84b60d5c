#include "tools/uartdecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recording/formatfloat.h"
#include "recording/rounding.h"
#include "view/crossing.h"
#include "view/oscmodel.h"

namespace {

// The walk over the runs of one line.
class FrameWalk {
 public:
  FrameWalk(const UartSettings& settings, const std::function<void(uint32_t)>& progress)
      : b_(uartBitSamples(settings.freq, settings.baud)), k_(settings.bits), progress_(progress) {}

  // One run: it starts at frame `start`, lasts m samples at `level`.
  // Returns false when the frame is broken and decoding stops.
  bool run(uint32_t start, int64_t m, int level) {
    if (skipNext_) {  // the stop bit and idle line after a frame that ended low
      skipNext_ = false;
      return true;
    }
    if (!inFrame_) {
      // The start bit takes b samples of the first run. A run that rounds
      // to no bit at all is a glitch, not a start bit: it and the idle run
      // after it are passed over.
      if (divRoundHalfEven(m, b_) == 0) {
        skipNext_ = true;
        return true;
      }
      inFrame_ = true;
      frame_ = UartFrame{};
      frame_.start = start;
      m = m >= b_ ? m - b_ : 0;
      taken_ = 0;
    }
    int64_t n = divRoundHalfEven(m, b_);
    const int64_t remaining = k_ - taken_;
    taken_ += n;
    if (taken_ > k_) {
      if (taken_ - k_ == 1)
        n -= 1;  // the run's last bit is the stop bit
      else if (level == 1)
        n = remaining;  // the rest is the stop bit and the idle line
      else
        return false;  // low for longer than the frame: broken
    }
    frame_.bits.insert(0, size_t(std::max<int64_t>(0, n)), level ? '1' : '0');
    if (taken_ >= k_) close(level);
    return true;
  }

  bool inFrame() const { return inFrame_; }
  std::vector<UartFrame>& frames() { return frames_; }

 private:
  void close(int level) {
    uint32_t value = 0;
    for (char c : frame_.bits) value = (value << 1) | uint32_t(c == '1');
    frame_.value = value;
    frame_.end = uint32_t(int64_t(frame_.start) + b_ * (k_ + 1));
    frames_.push_back(frame_);
    if (progress_) progress_(frame_.end);
    inFrame_ = false;
    skipNext_ = level == 0;
  }

  const int64_t b_;
  const int64_t k_;
  const std::function<void(uint32_t)>& progress_;
  std::vector<UartFrame> frames_;
  UartFrame frame_;
  bool inFrame_ = false;
  bool skipNext_ = false;
  int64_t taken_ = 0;
};

void searchCrossings(OscModel& view, int channel, uint8_t level, uint32_t from, uint32_t to, uint32_t& count,
                     std::vector<int32_t>& crossings) {
  count = kUartSearchLimit;
  crossings.clear();
  if (!crossingSearchFloat(view, from, to, kUartSearchFlags, count, &crossings, uint8_t(channel), level)) count = 0;
}

}  // namespace

int32_t uartBitSamples(int32_t freq, int32_t baud) {
  if (freq <= 0 || baud <= 0) return 0;
  return int32_t(divRoundHalfEven(freq, baud));
}

UartLine decodeRuns(const std::vector<int32_t>& crossings, uint32_t spanEnd, bool complete,
                    const UartSettings& settings, const std::function<void(uint32_t)>& progress) {
  UartLine line;
  if (uartBitSamples(settings.freq, settings.baud) <= 0 || settings.bits < 1 || crossings.empty()) return line;
  FrameWalk walk(settings, progress);
  auto at = [&](size_t i) { return uint32_t(crossings[i]); };
  for (size_t i = 0; i + 1 < crossings.size(); ++i) {
    if (!walk.run(at(i), int64_t(at(i + 1)) - at(i), int(i % 2))) {
      line.frames = std::move(walk.frames());
      line.brokenAt = at(i + 1);
      return line;
    }
  }
  // A frame whose last bits are 1 has no crossing after it when the line
  // stays idle to the end: the run from the last crossing closes it.
  const size_t last = crossings.size() - 1;
  if (complete && walk.inFrame() && spanEnd >= at(last)) {
    if (!walk.run(at(last), int64_t(spanEnd) + 1 - at(last), int(last % 2))) line.brokenAt = spanEnd;
  }
  line.frames = std::move(walk.frames());
  return line;
}

UartLine decodeLine(OscModel& view, int channel, uint8_t level, uint32_t from, uint32_t to,
                    const UartSettings& settings, const std::function<void(uint32_t)>& progress) {
  if (to < from) std::swap(from, to);
  uint32_t count = 0;
  std::vector<int32_t> crossings;
  searchCrossings(view, channel, level, from, to, count, crossings);
  if (count == 0) return {};
  // The search lists count + 1 crossings unless it ran into its limit.
  const bool complete = crossings.size() == size_t(count) + 1;
  crossings.resize(std::min(crossings.size(), size_t(count) + 1));
  return decodeRuns(crossings, to, complete, settings, progress);
}

std::optional<int32_t> baudOfShortestRun(const std::vector<int32_t>& crossings, int32_t freq) {
  if (crossings.size() < 2 || freq <= 0) return std::nullopt;
  int64_t shortest = INT64_MAX;
  for (size_t i = 0; i + 1 < crossings.size(); ++i)
    shortest = std::min<int64_t>(shortest, int64_t(uint32_t(crossings[i + 1])) - uint32_t(crossings[i]));
  if (shortest <= 0) return std::nullopt;
  return int32_t(freq / shortest);
}

std::optional<int32_t> measureBaud(OscModel& view, int channel, uint8_t level, uint32_t from, uint32_t to) {
  uint32_t count = 0;
  std::vector<int32_t> crossings;
  searchCrossings(view, channel, level, from, to, count, crossings);
  if (count == 0) return std::nullopt;
  return baudOfShortestRun(crossings, view.freq());
}

std::vector<UartRow> uartRows(const UartLine& txd, const UartLine& rxd, const UartSettings& settings, bool pauses) {
  std::vector<UartRow> frames;
  for (int line = 0; line < 2; ++line)
    for (const UartFrame& f : (line == 0 ? txd : rxd).frames) {
      UartRow row;
      row.line = line;
      row.frame = f;
      frames.push_back(row);
    }
  std::stable_sort(frames.begin(), frames.end(),
                   [](const UartRow& a, const UartRow& b) { return a.frame.start < b.frame.start; });
  const int64_t twoBits = 2 * int64_t(uartBitSamples(settings.freq, settings.baud));
  std::vector<UartRow> rows;
  int64_t lastEnd = -1;
  for (const UartRow& f : frames) {
    if (pauses && lastEnd >= 0 && int64_t(f.frame.start) - lastEnd > twoBits) {
      UartRow pause;
      pause.kind = UartRow::Pause;
      const double ms = double(int64_t(f.frame.start) - lastEnd) * 1000.0 / settings.freq;
      pause.pauseMs = std::nearbyint(ms * 1000) / 1000;  // as the cell shows it
      rows.push_back(pause);
    }
    rows.push_back(f);
    lastEnd = std::max<int64_t>(lastEnd, f.frame.end);
  }
  return rows;
}

std::string uartHexText(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X", value);
  return buffer;
}

std::string uartPauseText(double ms) { return formatFloat("0.000", ms); }

std::string uartBrokenText(uint32_t frame, int32_t freq) {
  return "Error 2 " + formatFloat("0.000 sec", freq > 0 ? double(frame) / freq : 0.0);
}

std::string uartExportText(const std::vector<UartRow>& rows, double thresholdMs, int bytesPerLine, bool writePauses) {
  std::string out, line;
  int bytes = 0;
  auto endLine = [&] {
    out += line + "\r\n";
    line.clear();
    bytes = 0;
  };
  for (const UartRow& row : rows) {
    if (row.kind == UartRow::Frame) {
      line += uartHexText(row.frame.value) + " ";
      if (++bytes >= bytesPerLine) endLine();
    } else if (row.pauseMs >= thresholdMs) {
      if (!line.empty()) endLine();
      out += (writePauses ? uartPauseText(row.pauseMs) + " ms" : std::string()) + "\r\n";
    }
  }
  if (!line.empty()) endLine();
  return out;
}
