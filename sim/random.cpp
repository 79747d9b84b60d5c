#include "sim/random.h"

#include <cmath>

namespace sim {
namespace {

uint64_t splitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Rng::Rng(uint64_t seed, uint64_t stream) {
  uint64_t mix = seed ^ rotl(stream, 17) ^ 0x6a09e667f3bcc909ull;
  for (uint64_t& word : state_) word = splitMix64(mix);
}

uint64_t Rng::next() {
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

double Rng::uniform() { return double(next() >> 11) * 0x1.0p-53; }

int Rng::integer(int lo, int hi) {
  const uint64_t span = uint64_t(int64_t(hi) - lo + 1);
  return int(int64_t(lo) + int64_t(next() % span));
}

double Rng::noise() {
  const double sum = uniform() + uniform() + uniform() + uniform();
  return (sum - 2.0) * std::sqrt(3.0);
}

double Rng::exponential(double rate) { return -std::log(1.0 - uniform()) / rate; }

}  // namespace sim
