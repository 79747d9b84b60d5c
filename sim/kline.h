// A diagnostic tester talking to the engine control unit over the K-line at
// 10,400 baud, 8N1: a fast-init wake-up pattern, the start-communication
// exchange, then requests for live data (engine speed, coolant temperature,
// throttle, manifold pressure) and the unit's answers, which carry the
// engine's actual values. Both sides share the one wire, so every byte
// appears once on the recording, whoever sent it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/signal.h"

namespace sim {

constexpr double kKLineBaud = 10400;

struct SerialByte {
  int64_t startFrame;  // first frame of the start bit (line low)
  uint8_t value;
  bool fromEcu;
};

struct KLineTraffic {
  int64_t wakeupStartFrame;  // the tester pulls the line low for 25 ms ...
  int64_t wakeupEndFrame;    // ... and releases it here
  std::vector<SerialByte> bytes;  // in frame order
};

KLineTraffic planKLine(const EnginePlan& plan, uint64_t seed);

// The line as a probe at the diagnostic socket sees it: pulled up to battery
// voltage, pulled low by whichever side transmits (their drivers saturate at
// slightly different levels).
std::unique_ptr<SignalSource> kLine(const EnginePlan& plan, KLineTraffic traffic);

}  // namespace sim
