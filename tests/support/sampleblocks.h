#pragma once
// Recording blocks that look like what the scope streams: eight channels of
// 8-bit samples, interleaved one frame (all channels) after another. The same
// seed always gives the same block.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace korvid::testing {

constexpr size_t kSampleChannels = 8;
constexpr size_t kDisplayBlockBytes = 800000;

inline uint8_t toSample(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Channels: two noisy sines (a sensor and a current clamp), a square wave
// (a PWM-driven injector), a flat line (a channel left unconnected), ignition
// spikes on a quiet baseline, a ramp, a slow serial bit stream and a noisy
// low-amplitude wave.
inline std::vector<uint8_t> MakeSampleBlock(size_t bytes, uint32_t seed = 1)
{
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.2);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<uint8_t> block(bytes);
  uint8_t serialLevel = 40;
  for (size_t i = 0; i < bytes; ++i) {
    const size_t frame = i / kSampleChannels;
    const double t = double(frame);
    double v = 0;
    switch (i % kSampleChannels) {
    case 0: v = 128 + 90 * std::sin(t * 2 * std::numbers::pi / 1250.0) + noise(random); break;
    case 1: v = 110 + 40 * std::sin(t * 2 * std::numbers::pi / 333.0 + 1.0) + 2 * noise(random); break;
    case 2: v = (frame % 400) < 130 ? 220 : 30; break;
    case 3: v = 128; break;
    case 4: v = (frame % 2200) < 3 ? 250 - 60.0 * double(frame % 2200) : 20 + 0.5 * noise(random); break;
    case 5: v = double(frame % 1000) * 0.2 + 10; break;
    case 6:
      if (frame % 50 == 0 && i % kSampleChannels == 6) serialLevel = percent(random) < 50 ? 40 : 200;
      v = serialLevel;
      break;
    default: v = 128 + 12 * std::sin(t * 2 * std::numbers::pi / 97.0) + 4 * noise(random); break;
    }
    block[i] = toSample(v);
  }
  return block;
}

inline std::vector<uint8_t> MakeRandomBytes(size_t bytes, uint32_t seed = 1)
{
  std::mt19937 random(seed);
  std::vector<uint8_t> data(bytes);
  for (auto& b : data) b = uint8_t(random());
  return data;
}

} // namespace korvid::testing
