// What the synthesiser put into a recording, frame-exact, for the tests of
// the analysis that reads it back. Only events inside the recording
// (0 <= frame < frameCount) and shown on at least one channel are listed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engineplan.h"
#include "sim/fuelsources.h"
#include "sim/inputrange.h"
#include "sim/kline.h"

namespace sim {

struct ChannelTruth {
  uint8_t id;
  std::string signal;  // what the channel carries: "secondary", "sync", "primary", ...
  std::string name;    // UTF-8
  InputRange range;
  int32_t typeCode;
};

struct SparkTruth {
  Spark spark;
  std::vector<uint8_t> channels;  // ids of the channels that show it
  int polarity;                   // its direction on a secondary pickup; 0 when none shows it
  double primaryPeakVolts;        // flyback before the range clips it (battery at nominal)
  double primaryBurnVolts;
};

struct InjectionTruth {
  Injection injection;
  std::vector<uint8_t> channels;
};

struct ReferenceTruth {
  uint8_t channel;
  int64_t frame;  // the voltage rises here (the raw code falls)
  int cylinder;
  double btdcDeg;  // crank degrees before that cylinder's firing TDC
};

struct PwmTruth {
  uint8_t channel;
  PwmPeriod period;
};

struct SerialTruth {
  uint8_t channel;
  SerialByte byte;
};

struct WakeupTruth {
  uint8_t channel;
  int64_t startFrame;
  int64_t endFrame;
};

struct SpikeTruth {
  uint8_t channel;
  int64_t frame;
  int codeShift;  // added to the sample's code, then clamped to 0..255
};

struct Truth {
  std::string scenario;
  uint64_t seed = 0;
  double frameRate = 0;
  int64_t frameCount = 0;
  int cylinders = 0;
  std::vector<int> firingOrder;
  std::string ignition;  // "distributor" or "wasted-spark"
  std::vector<ChannelTruth> channels;
  std::vector<CycleMark> cycles;
  std::vector<SparkTruth> sparks;
  std::vector<InjectionTruth> injections;
  std::vector<ReferenceTruth> references;
  std::vector<PwmTruth> pwm;
  std::vector<SerialTruth> serial;
  std::vector<WakeupTruth> wakeups;
  std::vector<SpikeTruth> spikes;

  bool inside(int64_t frame) const { return frame >= 0 && frame < frameCount; }
};

}  // namespace sim
