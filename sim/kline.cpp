#include "sim/kline.h"

#include <algorithm>
#include <cmath>

#include "sim/ignitionsources.h"
#include "sim/random.h"

namespace sim {
namespace {

constexpr int kBitsPerByte = 10;  // start, 8 data, stop
constexpr double kByteS = kBitsPerByte / kKLineBaud;
constexpr double kWakeupLowS = 0.025;
constexpr double kWakeupHighS = 0.025;
constexpr uint8_t kTester = 0xF1;
constexpr uint8_t kEcu = 0x10;
constexpr uint8_t kTargetFunctional = 0x33;

constexpr double kTesterLowVolts = 0.9;
constexpr double kEcuLowVolts = 1.3;
constexpr double kPullUpDropVolts = 0.3;

uint8_t checksum(const std::vector<uint8_t>& bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return uint8_t(sum & 0xFF);
}

std::vector<uint8_t> withChecksum(std::vector<uint8_t> bytes) {
  bytes.push_back(checksum(bytes));
  return bytes;
}

// Live data the unit reports, scaled as the diagnostic standard scales them.
std::vector<uint8_t> liveData(const EnginePlan& plan, uint8_t pid, double tS) {
  const OperatingPoint op = plan.speed.at(tS);
  switch (pid) {
    case 0x0C: {
      const int quarterRpm = int(std::lround(plan.timeline.degPerSecondAt(tS) / 6 * 4));
      return {uint8_t(quarterRpm >> 8), uint8_t(quarterRpm & 0xFF)};
    }
    case 0x05: return {uint8_t(88 + 40)};  // warm engine, 88 degrees C
    case 0x11: return {uint8_t(std::lround((0.125 + 0.75 * op.throttle) * 255))};
    case 0x0B: return {uint8_t(std::lround(100 * op.load))};
  }
  return {};
}

class Schedule {
 public:
  Schedule(const EnginePlan& plan, KLineTraffic& traffic) : plan_(plan), traffic_(traffic) {}

  // Sends the bytes with `gapS` of idle line between them; returns when the
  // last stop bit ends.
  double send(double tS, const std::vector<uint8_t>& bytes, bool fromEcu, Rng& rng, double gapS, double jitterS) {
    for (uint8_t b : bytes) {
      const int64_t start = frameAtOrAfter(tS, plan_.frameRate);
      traffic_.bytes.push_back({start, b, fromEcu});
      tS = plan_.secondsOf(start) + kByteS + gapS + rng.uniform(0, jitterS);
    }
    return tS - gapS;
  }

 private:
  const EnginePlan& plan_;
  KLineTraffic& traffic_;
};

class KLine : public SignalSource {
 public:
  KLine(const EnginePlan& plan, KLineTraffic traffic) : plan_(plan), traffic_(std::move(traffic)) {}

  double volts(int64_t frame) override {
    const double high = batteryVoltsAt(plan_, plan_.secondsOf(frame)) - kPullUpDropVolts;
    if (frame >= traffic_.wakeupStartFrame && frame < traffic_.wakeupEndFrame) return kTesterLowVolts;
    const auto& bytes = traffic_.bytes;
    while (next_ < bytes.size() && bytes[next_].startFrame <= frame) ++next_;
    if (next_ == 0) return high;
    const SerialByte& b = bytes[next_ - 1];
    const int bit = int(std::floor(double(frame - b.startFrame) * kKLineBaud / plan_.frameRate));
    if (bit >= kBitsPerByte - 1) return high;  // stop bit and idle line
    const bool low = bit == 0 || !((b.value >> (bit - 1)) & 1);
    if (!low) return high;
    return b.fromEcu ? kEcuLowVolts : kTesterLowVolts;
  }

 private:
  const EnginePlan& plan_;
  KLineTraffic traffic_;
  size_t next_ = 0;
};

}  // namespace

KLineTraffic planKLine(const EnginePlan& plan, uint64_t seed) {
  Rng rng(seed, "serial.kline");
  KLineTraffic traffic{};
  Schedule schedule(plan, traffic);
  const double endS = plan.secondsOf(plan.frameCount);

  double t = rng.uniform(0.1, 0.2);
  traffic.wakeupStartFrame = frameAtOrAfter(t, plan.frameRate);
  traffic.wakeupEndFrame = frameAtOrAfter(t + kWakeupLowS, plan.frameRate);
  t = plan.secondsOf(traffic.wakeupEndFrame) + kWakeupHighS;

  // Tester bytes leave a few milliseconds between them, the unit's follow
  // each other closely, and the unit answers 25..50 ms after a request.
  auto exchange = [&](const std::vector<uint8_t>& request, auto&& answer) {
    t = schedule.send(t, withChecksum(request), false, rng, 5e-3, 1e-3);
    t += rng.uniform(0.025, 0.045);
    t = schedule.send(t, withChecksum(answer(t)), true, rng, 0.3e-3, 0.6e-3);
    t += rng.uniform(0.055, 0.085);
  };

  exchange({0xC1, kTargetFunctional, kTester, 0x81},
           [](double) { return std::vector<uint8_t>{0x83, kTester, kEcu, 0xC1, 0xEF, 0x8F}; });
  const uint8_t pids[] = {0x0C, 0x05, 0x0C, 0x11, 0x0C, 0x0B};
  for (size_t k = 0; t < endS; ++k) {
    const uint8_t pid = pids[k % std::size(pids)];
    exchange({0xC2, kTargetFunctional, kTester, 0x01, pid}, [&](double answerS) {
      std::vector<uint8_t> data = liveData(plan, pid, answerS);
      std::vector<uint8_t> message{uint8_t(0x82 + data.size()), kTester, kEcu, 0x41, pid};
      message.insert(message.end(), data.begin(), data.end());
      return message;
    });
  }
  return traffic;
}

std::unique_ptr<SignalSource> kLine(const EnginePlan& plan, KLineTraffic traffic) {
  return std::make_unique<KLine>(plan, std::move(traffic));
}

}  // namespace sim
